// The gcc-style option engine: keying, the three lookup tries, the walk
// with its skip counter, pass-through lists, unrecognised words and the
// help selection.
#include "gccopt.h"

#include "alert.h"
#include "test_support.h"
#include "stringcache.h"
#include "vector.h"
#include "zv8cc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The run's end, as the engine asks for it.
struct Finished {
  int status;
};
// Installed as gccopt.finish, so that an engine call that ends the run unwinds into the test with
// its status and the test process lives on.
void finishByThrow(int status) { throw Finished{status}; }

vector *toVector(const Words &words) {
  vector *v = vec_new();
  for (const std::string &w : words) vec_add(v, cache_string(w.c_str()));
  return v;
}

// Copies the words into strings of their own, so the result stays valid after walk() destroys the
// vector.
Words fromVector(vector *v) {
  Words out;
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.emplace_back(static_cast<const char *>(vec_elementAt(v, i)));
  return out;
}

// Handlers that say which record saw which word.
int tag(const char *label, const char *word, vector *out) {
  // The label and the word form the text that the expectations compare: hOne on "-a" adds
  // "one(-a)".
  vec_add(out, cache_printf("%s(%s)", label, word));
  return 0;
}
int hOne(unsigned, const char *w, vector *out, vector *, uint32_t) { return tag("one", w, out); }
int hTwo(unsigned, const char *w, vector *out, vector *, uint32_t) { return tag("two", w, out); }
// Reads the word after its own and returns 1, which makes the walk pass over that word. It takes
// for granted that a word follows, so a test must not end its words with "-n".
int hNext(unsigned, const char *w, vector *out, vector *args, uint32_t i) {
  vec_add(out,
          cache_printf("next(%s,%s)", w, static_cast<const char *>(vec_elementAt(args, i + 1))));
  return 1;
}
// The flag is read at the time of the call: it tells whether the engine hands over the whole typed
// word or a single part cut from it.
int hList(unsigned, const char *w, vector *out, vector *, uint32_t) {
  return tag(gccopt.whole_word ? "list-whole" : "list-part", w, out);
}
int hSub(unsigned, const char *w, vector *out, vector *, uint32_t) { return tag("sub", w, out); }
// Adds no output, so a list holding just "-gone" produces nothing and the engine has to turn to
// the whole word.
int hNothing(unsigned, const char *, vector *, vector *, uint32_t) { return 0; }

// Handlers are plain functions without a context argument, so the fallback records its words at
// file scope; SetUp empties the list for each test.
Words fallbackSeen;
// Adds nothing to the output vector. Where a test still expects the unrecognised word there, the
// engine itself put it in.
int hFallback(unsigned, const char *w, vector *, vector *, uint32_t) {
  fallbackSeen.emplace_back(w);
  return 0;
}

// The record with the null name ends the table. The two "-a" records have different handlers so
// that the output shows which one was keyed, and "LKR:," gives a list both its tool and its
// separator.
const GccOption kTable[] = {
    {GO_ZV8CC, "-a", nullptr, "first", hOne},
    {GO_ZV8CC, "-a", nullptr, "second of the same name", hTwo},
    {GO_ZV8CC | GO_ANYCASE, "-k", nullptr, "", hOne},
    {GO_ZV8CC, "-n", nullptr, "", hNext},
    {GO_ZV8CC | GO_LIST, "-Wl", "LKR:,", "", hList},
    {GO_ZV8CC | GO_SUB, "-Map", "LKR", "", hSub},
    {GO_ZV8CC | GO_SUB, "-gone", "LKR", "", hNothing},
    {GO_KORAS, "-only-koras", nullptr, "", hOne},
    {GO_ZV8CC, "-replaced", nullptr, "", hOne},
    {0, nullptr, nullptr, nullptr, nullptr},
};
// Same name as a record of kTable but with hTwo, so "two(-replaced)" proves that the override won.
const GccOption kOverrides[] = {
    {GO_ZV8CC, "-replaced", nullptr, "", hTwo},
    {0, nullptr, nullptr, nullptr, nullptr},
};

class GccEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    alert_reset();
    captureAlerts();
    // Initialization takes effect once, so the state has to be emptied before each test for the
    // table below to be read. The finish hook is set after this, since the reset would clear it.
    gccopt = {};
    gccopt.finish = finishByThrow;
    fallbackSeen.clear();
    options_initialize(kTable, GO_ZV8CC, kOverrides);
  }
  // Runs the words through the engine and returns the output; the results are copied out before
  // both vectors are destroyed.
  Words walk(const Words &words, unsigned kind = KIND_KOR18) {
    vector *in = toVector(words);
    vector *out = options_handler(in, kind, nullptr, true, hFallback);
    Words result = fromVector(out);
    vec_destroy(out);
    vec_destroy(in);
    return result;
  }
};

TEST_F(GccEngine, KeysFirstRecordAndOverrides) {
  EXPECT_EQ((Words{"one(-a)", "one(-k)", "one(-K)", "two(-replaced)"}),
            walk({"-a", "-k", "-K", "-replaced"}));
  // A record the front end does not offer behaves as an unrecognised word.
  EXPECT_EQ((Words{"-only-koras"}), walk({"-only-koras"}));
  EXPECT_EQ((Words{"-only-koras"}), fallbackSeen);
}

TEST_F(GccEngine, InitializesOncePerProcess) {
  // SetUp has already keyed kTable, so this second table must be ignored: "-z" stays unknown and
  // "-a" is still found.
  const GccOption other[] = {{GO_ZV8CC, "-z", nullptr, "", hOne},
                             {0, nullptr, nullptr, nullptr, nullptr}};
  options_initialize(other, GO_ZV8CC, nullptr);
  EXPECT_EQ(nullptr, option_lookup("-z", nullptr));
  EXPECT_NE(nullptr, option_lookup("-a", nullptr));
}

TEST_F(GccEngine, ThreeLookupTries) {
  // Forgets the table keyed by SetUp; without this the driver's own table would be ignored and the
  // lookups would run on kTable.
  gccopt = {};
  options_initialize(zv8cc_option_table(), GO_ZV8CC, nullptr);
  const struct {
    const char *word;
    const char *tool;
    const char *record;  // null: none
  } cases[] = {
      {"-mcpu=18f9z1", nullptr, "-mcpu"},
      {"-DNAME=1", nullptr, "-D"},
      {"-lm", nullptr, "-l"},
      {"-Wl,-Map=a.map", nullptr, "-Wl"},
      {"-O2", nullptr, "-O2"},
      {"-O", nullptr, nullptr},
      {"-O9", nullptr, nullptr},
      {"-V", nullptr, "-v"},
      {"-mrom=default,-100-1FF", nullptr, "-mrom"},
      {"-mno-ivt=0x100", nullptr, "-mno-ivt"},
      // Outside the linker list the first two characters find -M.
      {"-Map", nullptr, "-M"},
      {"-Map=a.map", "LKR", "-Map"},
      {"-Map", "LKR", "-Map"},
      {"-a", "ASM", "-a"},
      {"-a", "LKR", nullptr},
      {"-L/x", "LKR", nullptr},
      {"=-D", nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    const GccOption *r = option_lookup(c.word, c.tool);
    if (!c.record) {
      EXPECT_EQ(nullptr, r);
      continue;
    }
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ(c.record, r->name);
    // Sub-option records must turn up with a tool and ordinary ones without, so a match from the
    // wrong list fails even if its name is right.
    EXPECT_EQ(c.tool != nullptr, (r->flags & GO_SUB) != 0);
  }
  // The list records add their separators to the cutting set.
  EXPECT_EQ("=,", gccopt.separators);
}

TEST_F(GccEngine, SkipCounterConsumesTheNextWord) {
  // The first "-a" is taken as the argument of "-n" and skipped; the second reaches its own
  // handler.
  EXPECT_EQ((Words{"next(-n,-a)", "one(-a)"}), walk({"-n", "-a", "-a"}));
}

TEST_F(GccEngine, PassThroughLists) {
  const struct {
    Words in, out;
  } cases[] = {
      // Sub-options of the tool by their records, other parts by the list's
      // own handler.
      {{"-Wl,-Map=out.map,-L/x"}, {"sub(-Map=out.map)", "list-part(-L/x)"}},
      {{"-Wl,,a,,b"}, {"list-part(a)", "list-part(b)"}},
      // Nothing in the list, or nothing from it: the whole word.
      {{"-Wl,"}, {"list-whole(-Wl,)"}},
      {{"-Wl"}, {"list-whole(-Wl)"}},
      {{"-Wl,-gone"}, {"list-whole(-Wl,-gone)"}},
      // Sub-options are not found outside their list.
      {{"-Map=x"}, {"-Map=x"}},
  };
  for (const auto &c : cases) EXPECT_EQ(c.out, walk(c.in));
  // Several cases above pass the whole word with the flag set. It must be down again afterwards,
  // or later parts would be labelled as whole words.
  EXPECT_FALSE(gccopt.whole_word);
}

TEST_F(GccEngine, UnrecognisedWordsPassAsTyped) {
  EXPECT_EQ((Words{"-foo", "file.c", "one(-a)"}), walk({"-foo", "file.c", "-a"}));
  EXPECT_EQ((Words{"-foo", "file.c"}), fallbackSeen);
  // One warning for two fallback words: "file.c" does not begin with a dash and draws none.
  EXPECT_EQ("(2044) unrecognized option \"-foo\" (warning)\n", capturedText());

  // Silently for the ZEP driver, and without a device.
  alert_reset();
  // Capturing starts afresh, so the warning of the first walk cannot count against the silent
  // kinds below.
  captureAlerts();
  EXPECT_EQ((Words{"-foo"}), walk({"-foo"}, KIND_ZEP));
  EXPECT_EQ((Words{"-foo"}), walk({"-foo"}, KIND_NONE));
  EXPECT_EQ("", capturedText());
}

TEST_F(GccEngine, ListWithoutSeparatorsEndsTheRun) {
  gccopt = {};
  gccopt.finish = finishByThrow;
  // "ASM" names a tool but has no colon and separators after it, unlike "LKR:," in kTable.
  const GccOption bad[] = {{GO_ZV8CC | GO_LIST, "-Wx", "ASM", "", hList},
                           {0, nullptr, nullptr, nullptr, nullptr}};
  try {
    options_initialize(bad, GO_ZV8CC, nullptr);
    // Reached just when initialization returns instead of calling the finish hook.
    FAIL() << "no error";
  } catch (const Finished &f) {
    EXPECT_EQ(1, f.status);
  }
  EXPECT_EQ("(1195) invalid syntax for \"ASM\" option\n", capturedText());
}

// Runs without the fixture, so it prepares the engine state itself; the last check needs the
// throwing hook.
TEST(GccHelp, ClassSelection) {
  gccopt = {};
  gccopt.finish = finishByThrow;
  const struct {
    const char *word;
    uint64_t selection;
  } cases[] = {
      {"--help", GO_HELP_DEFAULT},
      {"--help=target", GO_TARGET},
      {"--help=warnings,joined,separate", GO_WARNINGS | GO_JOINED | GO_SEPARATE},
      {"--help=common,optimizers,params,undocumented",
       GO_COMMON | GO_OPTIMIZERS | GO_PARAMS | GO_UNDOC},
      {"--help=nonsense", 0},
  };
  // Classes separated by commas are combined by OR, and an unknown class contributes no bit, so
  // "nonsense" alone selects 0.
  for (const auto &c : cases) EXPECT_EQ(c.selection, help_selection(c.word)) << c.word;
  EXPECT_THROW(help_selection("--help="), Finished);
}

}  // namespace
