// Interrupt specifiers: token results and messages, finishing, text form,
// comparison and merging.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture.h"
#include "intspec.h"
#include "numset.h"
#include "test_support.h"
#include "zvdebug.h"

namespace {

// The device of the cases with a vector table: sources 1, 2, 3 and 5 (5 is
// UART), minimum base 8.
void describe_vectored_device() {
  // Number 4 is left out of the sources; UnknownIrqNumber depends on that gap.
  isp_addINTSRC(1, "INT0");
  isp_addINTSRC(2, "TMR0");
  isp_addINTSRC(3, "TMR1");
  isp_addINTSRC(5, "UART");
  isp_setMinBase(8);
}

// Copies a set into a vector. The position of the walk is kept in the set itself, so two walks
// over one set cannot be nested.
std::vector<uint64_t> members(numset *s) {
  std::vector<uint64_t> v;
  numset_iterReset(s);
  while (numset_iterDone(s, numset_iterHasNext(s))) v.push_back(numset_iterNext(s));
  return v;
}

// The number of a message line of the built-in layout: the first "(n) ".
int number_of(const std::string &line) {
  // The blank after the parenthesis is part of the pattern. A line without such a number gives -1,
  // which matches no expected message and so fails the comparison.
  std::smatch m;
  if (std::regex_search(line, m, std::regex("\\(([0-9]+)\\) "))) return std::stoi(m[1]);
  return -1;
}

// One sequence of tokens with everything it must cause. The sets list what is left at the end, so
// refused or repeated members do not appear in them.
struct TokenCase {
  const char *name;
  bool vectorTable;
  std::vector<const char *> tokens;
  // These are result codes, not message numbers: a conflicting priority returns 17 and reports
  // 2002.
  std::vector<int> results;   // one per token
  // Not 0 if the specifier breaks off: 18 while an opening parenthesis is due, 19 while a list is
  // still open.
  int finish;                 // result of isp_finish
  // Can be shorter than the list of failed tokens: in DuplicateIrq two tokens return 14, but 2006
  // appears once.
  std::vector<int> messages;  // message numbers reported, in order
  std::vector<uint64_t> irqs;
  std::vector<uint64_t> bases;
};

class IspTokens : public MessageCapture, public ::testing::WithParamInterface<TokenCase> {
 protected:
  void SetUp() override {
    MessageCapture::SetUp();
    // Drops the sources and settings left by an earlier test, since these belong to the process
    // and not to one specifier.
    isp_reset();
  }
};

TEST_P(IspTokens, ResultsMessagesAndSets) {
  const TokenCase &c = GetParam();
  // What sets the two kinds of device apart is whether sources are registered; the minimum base is
  // 8 in both.
  if (c.vectorTable)
    describe_vectored_device();
  else
    isp_setMinBase(8);
  isp *s = isp_new();
  // The loop indexes both lists with one counter, so a case with lists of unequal length has to
  // stop here.
  ASSERT_EQ(c.tokens.size(), c.results.size());
  for (size_t i = 0; i < c.tokens.size(); i++)
    EXPECT_EQ(isp_addToken(s, c.tokens[i]), c.results[i])
        << "token " << i << " " << (c.tokens[i] ? c.tokens[i] : "(none)");
  // Called before the messages are read, because finishing can add some of its own.
  EXPECT_EQ(isp_finish(s), c.finish);

  std::vector<int> numbers;
  for (const std::string &l : lines()) numbers.push_back(number_of(l));
  EXPECT_EQ(numbers, c.messages) << all();
  EXPECT_EQ(members(s->isp_irqs), c.irqs);
  EXPECT_EQ(members(s->isp_baseAddrs), c.bases);
  isp_free(s);
}

// The first beyond-range base, 4294967304, is 2^32 + 8: cut to 32 bits it would pass as the valid
// base 8, so it has to be refused at full width. A list whose members were all refused counts as
// empty, hence the second message at the closing parenthesis. Without a vector table that second
// message is missing, and 2013 is reported instead, ahead of any fault in a member. TMR0 is source
// 2, which is why it duplicates the number 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, IspTokens,
    ::testing::Values(
        TokenCase{"IrqByNumberAndName",
                  true,
                  {"irq", "(", "3", "UART", ")"},
                  {0, 0, 0, 0, 0},
                  0,
                  {},
                  {3, 5},
                  {}},
        TokenCase{"BaseList",
                  true,
                  {"__base", "(", "8", "256", ")"},
                  {0, 0, 0, 0, 0},
                  0,
                  {},
                  {},
                  {8, 256}},
        TokenCase{"ConflictingPriority",
                  true,
                  {"low_priority", "high_priority"},
                  {0, 17},
                  0,
                  {2002},
                  {},
                  {}},
        TokenCase{
            "DuplicateLow", true, {"low_priority", "__low_priority"}, {0, 5}, 0, {2003}, {}, {}},
        TokenCase{
            "DuplicateHigh", false, {"high_priority", "high_priority"}, {0, 6}, 0, {2003}, {}, {}},
        TokenCase{"OpenExpected", true, {"irq", "3"}, {0, 18}, 18, {317}, {}, {}},
        TokenCase{"FinishAfterKeyword", true, {"base"}, {0}, 18, {317}, {}, {}},
        TokenCase{"CloseExpected", true, {"irq", "(", "1"}, {0, 0, 0}, 19, {194}, {1}, {}},
        TokenCase{"BaseBelowMinimum",
                  true,
                  {"base", "(", "4", ")"},
                  {0, 0, 20, 16},
                  0,
                  {2011, 2005},
                  {},
                  {}},
        TokenCase{"BaseBelowMinimumWithoutTable",
                  false,
                  {"base", "(", "4", ")"},
                  {0, 0, 20, 0},
                  0,
                  {2013, 2011},
                  {},
                  {}},
        // Bases beyond the 32-bit address space (the second one does not
        // fit a number set at all) are no bases of the device.
        TokenCase{"BaseBeyondAddressSpace",
                  true,
                  {"base", "(", "4294967304", "18446744073709551615", ")"},
                  {0, 0, 20, 20, 16},
                  0,
                  {2011, 2005},
                  {},
                  {}},
        TokenCase{"BaseBeyondAddressSpaceWithoutTable",
                  false,
                  {"base", "(", "99999999999999999999", ")"},
                  {0, 0, 20, 0},
                  0,
                  {2013, 2011},
                  {},
                  {}},
        TokenCase{"EmptyBaseList", true, {"base", "(", ")"}, {0, 0, 16}, 0, {2005}, {}, {}},
        TokenCase{
            "EmptyBaseListWithoutTable", false, {"base", "(", ")"}, {0, 0, 0}, 0, {2013}, {}, {}},
        TokenCase{"EmptyIrqList", true, {"irq", "(", ")"}, {0, 0, 13}, 0, {2004}, {}, {}},
        TokenCase{"DefaultOnly", true, {"irq", "(", "default", ")"}, {0, 0, 0, 0}, 0, {}, {}, {}},
        TokenCase{"DuplicateDefault",
                  true,
                  {"irq", "(", "default", "__default", ")"},
                  {0, 0, 0, 7, 0},
                  0,
                  {2003},
                  {},
                  {}},
        TokenCase{"DuplicateIrq",
                  true,
                  {"irq", "(", "2", "TMR0", "2", ")"},
                  {0, 0, 0, 14, 14, 0},
                  0,
                  {2006},
                  {2},
                  {}},
        TokenCase{"DuplicateBase",
                  true,
                  {"base", "(", "16", "16", ")"},
                  {0, 0, 0, 15, 0},
                  0,
                  {2007},
                  {},
                  {16}},
        TokenCase{"UnknownIrqNumber",
                  true,
                  {"irq", "(", "4", ")"},
                  {0, 0, 4, 13},
                  0,
                  {2008, 2004},
                  {},
                  {}},
        TokenCase{"UnknownIrqWord",
                  true,
                  {"irq", "(", "SPI", "1", ")"},
                  {0, 0, 3, 0, 0},
                  0,
                  {2008},
                  {1},
                  {}},
        TokenCase{"IrqListWithoutTable",
                  false,
                  {"irq", "(", "4", "SPI", ")"},
                  {0, 0, 0, 2, 0},
                  0,
                  {2013},
                  {},
                  {}},
        TokenCase{"MisplacedKeyword",
                  true,
                  {"irq", "(", "low_priority", ")"},
                  {0, 0, 8, 13},
                  0,
                  {2000, 2004},
                  {},
                  {}},
        TokenCase{"MisplacedDefault", true, {"default"}, {8}, 0, {2000}, {}, {}},
        TokenCase{"MisplacedParentheses", true, {"(", ")"}, {9, 10}, 0, {2001}, {}, {}},
        TokenCase{"MisplacedNumber", true, {"12"}, {12}, 0, {2009}, {}, {}},
        TokenCase{"MisplacedSourceName", true, {"UART"}, {11}, 0, {2010}, {}, {}},
        TokenCase{"NotASpecifierToken", true, {"near"}, {2}, 0, {}, {}, {}},
        TokenCase{"NoToken", true, {nullptr}, {1}, 0, {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

class IspRecord : public MessageCapture {
 protected:
  void SetUp() override {
    MessageCapture::SetUp();
    isp_reset();
  }
  // Builds a finished specifier and expects every token to be accepted, so it suits valid
  // sequences only. The caller has to free the result.
  isp *make(std::vector<const char *> tokens) {
    isp *s = isp_new();
    for (const char *t : tokens) EXPECT_EQ(isp_addToken(s, t), ISP_UPDATE_OK) << t;
    EXPECT_EQ(isp_finish(s), ISP_UPDATE_OK);
    return s;
  }
};

TEST_F(IspRecord, SourcesRegistered) {
  // Holds only because SetUp has reset the module; other tests of the process register this same
  // name.
  EXPECT_FALSE(isp_hasINTSRC("UART"));
  describe_vectored_device();
  EXPECT_TRUE(isp_hasINTSRC("UART"));
  EXPECT_EQ(isp_getINTSRC("UART"), 5u);
  // Source names are matched with regard to case.
  EXPECT_FALSE(isp_hasINTSRC("uart"));
}

TEST_F(IspRecord, MinimumBaseZeroIsNoFailedCheck) {
  // A minimum base of 0 (a device whose table may start anywhere) is a
  // value like any other, also when internal checks are on.
  const uint32_t mode = zvdebug_assertMode;
  // This mode is global. The old value is saved above and put back before the expectation, so a
  // failure here does not change the tests that follow.
  zvdebug_assertMode = ZVDEBUG_ASSERT_WARNING;
  isp_setMinBase(0);
  zvdebug_assertMode = mode;
  EXPECT_TRUE(lines().empty()) << all();
}

TEST_F(IspRecord, TextWithVectorTable) {
  describe_vectored_device();
  isp *s = make({"high_priority", "irq", "(", "1", "2", ")"});
  // No base was given, so the text shows the minimum base 8. The comparison is exact, blanks
  // included.
  EXPECT_STREQ(isp_toString(s), "  high_priority irq ( 1  2 ) base ( 8 ) ");
  isp *t = make({"low_priority", "irq", "(", "default", ")", "base", "(", "8", "24", ")"});
  EXPECT_STREQ(isp_toString(t), "   low_priority irq ( default ) base ( 8  24 ) ");
  isp_free(s);
  isp_free(t);
}

TEST_F(IspRecord, TextWithoutVectorTable) {
  isp *s = isp_new();
  for (const char *t : {"high_priority", "irq", "(", "1", "2", ")"}) isp_addToken(s, t);
  isp_finish(s);
  // No sources are registered here, so the text has neither the irq list nor a base, just the
  // priority.
  EXPECT_STREQ(isp_toString(s), " high_priority ");
  isp_free(s);
}

TEST_F(IspRecord, CompareBits) {
  describe_vectored_device();
  isp *one = make({"irq", "(", "1", ")"});
  isp *oneTwo = make({"irq", "(", "1", "2", ")"});
  isp *low = make({"low_priority", "irq", "(", "3", ")"});
  isp *high = make({"high_priority", "irq", "(", "default", ")", "base", "(", "8", ")"});
  isp *blank = make({});

  // {1} and {1, 2} differ and also share 1, so both the difference bit and the intersection bit
  // are set.
  EXPECT_EQ(isp_compare(one, oneTwo), ISP_CMP_IRQ | ISP_CMP_IRQ_INTR);
  // A specifier compared with itself gives no bits at all, not even the one for common members.
  EXPECT_EQ(isp_compare(one, one), ISP_CMP_OK);
  EXPECT_EQ(isp_compare(nullptr, one), ISP_CMP_OK);
  // A blank specifier is in conflict with nothing, although its set of sources differs.
  EXPECT_EQ(isp_compare(one, blank), ISP_CMP_OK);
  // The sets differ but have no member in common: one side has no base, the other no source
  // number. The intersection bits therefore stay clear.
  EXPECT_EQ(isp_compare(low, high),
            ISP_CMP_PRIORITY | ISP_CMP_DEFAULT | ISP_CMP_IRQ | ISP_CMP_BASE);
  isp *sameBase = make({"base", "(", "8", ")"});
  // Both have exactly the base 8, so the sets intersect without differing. A priority given on one
  // side only is not reported.
  EXPECT_EQ(isp_compare(high, sameBase), ISP_CMP_DEFAULT | ISP_CMP_BASE_INTR);

  for (isp *s : {one, oneTwo, low, high, blank, sameBase}) isp_free(s);
}

TEST_F(IspRecord, MergeJoinsFlagsAndSets) {
  describe_vectored_device();
  isp *a = make({"low_priority", "irq", "(", "1", ")"});
  isp *b = make({"irq", "(", "default", "3", ")", "base", "(", "16", ")"});
  // The first specifier takes in the second: flags are joined and sets united, {1} with {3} giving
  // {1, 3}.
  isp_merge(a, b);
  EXPECT_TRUE(a->isp_lowPriority);
  EXPECT_TRUE(a->isp_default);
  EXPECT_EQ(members(a->isp_irqs), (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(members(a->isp_baseAddrs), (std::vector<uint64_t>{16}));
  EXPECT_EQ(members(b->isp_irqs), (std::vector<uint64_t>{3})) << "the second is unchanged";
  // The numbers rise in the order of creation, and merging keeps that order.
  EXPECT_LT(a->isp_unique, b->isp_unique);
  isp_free(a);
  isp_free(b);
}

TEST_F(IspRecord, DumpWritesTraceLines) {
  // The debug option takes effect once per process, so in a child.
  const ScratchDir dir;
  const std::string path = dir.file("isp-dump.out");
  // The child leaves through exit(), which does not destroy local objects, so the scratch
  // directory stays for the parent to read. The specifier is given the number 7 by hand because
  // its own depends on how many were made before.
  EXPECT_EXIT(
      {
        zvdebug_parseOption(("--zvdebug=on,out:" + path).c_str());
        describe_vectored_device();
        isp *s = make({"low_priority", "irq", "(", "5", "2", ")", "base", "(", "16", ")"});
        s->isp_unique = 7;
        isp_dump(s, "x.c", 12);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(path);
  std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sources were given as 5, 2 and are listed in ascending order; the base 16 is written in
  // hexadecimal. The address in the first line changes from run to run, so only the text up to 0x
  // is compared.
  for (const char *line : {"> Interrupt Specifier: 0x", "> \tunique     : 7\n",
                           "> \tlo pri     : 1\n", "> \thi pri     : 0\n", "> \tdefault    : 0\n",
                           "> \tIRQs       : 2 5\n", "> \tBase Addrs : 0x10\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;
}

}  // namespace
