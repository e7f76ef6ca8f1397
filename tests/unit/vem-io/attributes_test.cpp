// Attributes: definitions from -T, uses read by the lexer, their values,
// interrupt specifiers, the lists on symbols and the p-code records.
#include "fixture.h"

#include <cstring>

#include "alert.h"
#include "attributes.h"
#include "intspec.h"
#include "lexer.h"
#include "pcode.h"
#include "symtab.h"
#include "types.h"
#include "vector.h"

namespace {

// Every list a test uses comes from new_list and stays owned by the fixture, so a test never frees
// one itself. That holds even when an ASSERT leaves the test early.
class Attributes : public VemIo {
 protected:
  void TearDown() override {
    // attr_freeList takes the uses along with the list, so a use_at pointer must not outlive the
    // test.
    for (vector *l : lists_) attr_freeList(l);
    lists_.clear();
    VemIo::TearDown();
  }

  // A new list of uses; it and its uses go when the test ends.
  vector *new_list() {
    lists_.push_back(vec_new());
    return lists_.back();
  }

  // Reads one attribute construct from the source and returns its uses.
  vector *read_uses(int *token = nullptr) {
    // The token must be read first: the lexer parses the whole construct before it returns, and
    // attr_takeList then moves the gathered uses into the list. Nothing stays behind for the next
    // construct.
    int tok = next_token();
    if (token) *token = tok;
    vector *list = new_list();
    attr_takeList(list, nullptr);
    return list;
  }

 private:
  std::vector<vector *> lists_;
};

const attr_use *use_at(vector *list, uint32_t i) {
  return static_cast<const attr_use *>(vec_elementAt(list, i));
}

// Flattens the chain of nodes of one argument into strings that can be compared. A null value
// gives an empty vector, so a missing argument shows as a failed comparison and not as a crash.
std::vector<std::string> texts(const struct attr_value *v) {
  std::vector<std::string> out;
  for (const attr_node *n = v ? v->av_first : nullptr; n; n = n->an_next)
    out.emplace_back(attr_text(n));
  return out;
}

TEST_F(Attributes, DeprecatedOnAFunction) {
  attr_define("deprecated");
  source("__attribute__((deprecated)) int");
  int tok = 0;
  vector *list = read_uses(&tok);
  EXPECT_EQ(tok, TK_ATTRIBUTE);
  ASSERT_EQ(vec_size(list), 1u);
  symbol *f = declared("f", EXTERN, type_of_basic(TINT));
  attr_copyList(f->sy_attrs, list);
  // The definition and the source both say "deprecated", but the lookup uses the form with
  // underscores, under which attributes are stored.
  EXPECT_TRUE(attr_has(f, "__deprecated__"));
  EXPECT_FALSE(attr_has(f, "__unused__"));
  EXPECT_EQ(next_token(), TK_TYPE);
  EXPECT_EQ(lines().size(), 0u) << all();
}

TEST_F(Attributes, AddressStoresTheInteger) {
  attr_define("address,i");
  source("__attribute__((__address__(0x100)))");
  vector *list = read_uses();
  ASSERT_EQ(vec_size(list), 1u);
  const attr_use *u = use_at(list, 0);
  EXPECT_STREQ(u->au_name, "__address__");
  const struct attr_value *v = attr_value(u, 0);
  ASSERT_NE(v, nullptr);
  // The node holds the number itself, 0x100 = 256, not its spelling. Asking for an argument past
  // the last one gives null.
  EXPECT_EQ(v->av_first->an_value, 256);
  EXPECT_EQ(attr_value(u, 1), nullptr);
}

TEST_F(Attributes, UnknownAttributeSkipsTheRestOfTheList) {
  attr_define("deprecated");
  // After an unknown name the lexer passes over its nested parentheses and also over the known
  // "deprecated" behind it, so no use is left. It still finds the end of the construct, since x is
  // the next token.
  source("__attribute__((foo(1, (2)), deprecated)) x");
  vector *list = read_uses();
  EXPECT_EQ(vec_size(list), 0u);
  EXPECT_EQ(count(1429), 1u) << all();
  EXPECT_NE(all().find("attribute \"foo\" is not understood"), std::string::npos);
  EXPECT_EQ(next_token(), TK_IDENT);
}

TEST_F(Attributes, StringAndIdentifierValues) {
  attr_define("unsupported,s");
  attr_define("alias,d");
  // The letter s in a definition takes a string literal, d a bare identifier. Both end up as plain
  // text without quotes.
  source("__attribute__((unsupported(\"use g\"), alias(target)))");
  vector *list = read_uses();
  ASSERT_EQ(vec_size(list), 2u);
  EXPECT_EQ(texts(attr_value(use_at(list, 0), 0)), std::vector<std::string>{"use g"});
  EXPECT_EQ(texts(attr_value(use_at(list, 1), 0)), std::vector<std::string>{"target"});
}

struct syntax_case {
  const char *text;
  int message;
};

class AttributeSyntax : public VemIo, public ::testing::WithParamInterface<syntax_case> {};

// A broken construct still comes back as TK_ATTRIBUTE, and the message is out by the time
// next_token returns, without attr_takeList being called.
TEST_P(AttributeSyntax, ErrorsEndTheConstruct) {
  attr_define("deprecated");
  source(GetParam().text);
  EXPECT_EQ(next_token(), TK_ATTRIBUTE);
  EXPECT_EQ(count(GetParam().message), 1u) << all();
}

// 317 stands for a missing opening parenthesis, first or second; 1323 for a number where a name
// belongs; 372 for two names without a comma; 194 for a missing closing parenthesis.
INSTANTIATE_TEST_SUITE_P(Cases, AttributeSyntax,
                         ::testing::Values(syntax_case{"__attribute__ x", 317},
                                           syntax_case{"__attribute__(x", 317},
                                           syntax_case{"__attribute__((5))", 1323},
                                           syntax_case{"__attribute__((deprecated x))", 372},
                                           syntax_case{"__attribute__((deprecated) x", 194}));

TEST_F(Attributes, InterruptSpecifierWithSourceNames) {
  // Source names are registered with their numbers before the text is read, because the lexer
  // replaces them while parsing: TMR0 becomes "5" below. The plain 3 stays "3", although CCP1 has
  // that number.
  isp_addINTSRC(5, "TMR0");
  isp_addINTSRC(3, "CCP1");
  attr_define("__interrupt,.k");
  source("__interrupt (high_priority, irq(TMR0, 3)) f");
  vector *list = read_uses();
  ASSERT_EQ(vec_size(list), 1u) << all();
  const attr_use *u = use_at(list, 0);
  // The specifier is kept as one flat list of words. The parentheses of irq are nodes of their
  // own, while the commas are dropped.
  EXPECT_EQ(texts(attr_value(u, 0)),
            (std::vector<std::string>{"high_priority", "irq", "(", "5", "3", ")"}));
  ASSERT_NE(u->au_isp, nullptr);
  EXPECT_TRUE(u->au_isp->isp_highPriority);
  EXPECT_EQ(lines().size(), 0u) << all();
  EXPECT_EQ(next_token(), TK_IDENT);
}

// Defining __interrupt as an attribute does not reserve the word. Only a following "(" starts a
// specifier; without it the name goes through the ordinary lookup.
TEST_F(Attributes, InterruptWithoutParenthesisIsTheQualifier) {
  attr_define("__interrupt,.k");
  source("__interrupt x");
  EXPECT_EQ(next_token(), TK_IDENT);  // no qualifier of that name is defined here
  EXPECT_STREQ(lex_name, "__interrupt");
}

TEST_F(Attributes, TwoInterruptSpecifiersMerge) {
  isp_addINTSRC(5, "TMR0");
  attr_define("__interrupt,.k");
  source("__interrupt(low_priority) __interrupt(irq(TMR0))");
  // Both constructs are taken into the same list, since merging happens when a second __interrupt
  // meets one already there. The list keeps a single use, whose words are those of the first
  // followed by those of the second, and the low priority of the first survives.
  vector *list = new_list();
  next_token();
  attr_takeList(list, nullptr);
  next_token();
  attr_takeList(list, nullptr);
  ASSERT_EQ(vec_size(list), 1u);
  const attr_use *u = use_at(list, 0);
  EXPECT_TRUE(u->au_isp->isp_lowPriority);
  EXPECT_EQ(texts(attr_value(u, 0)),
            (std::vector<std::string>{"low_priority", "irq", "(", "5", ")"}));
}

TEST_F(Attributes, InterruptOnAVariableIsAnError) {
  attr_define("__interrupt,.k");
  source("__interrupt(low_priority)");
  symbol *v = declared("v", EXTERN, type_of_basic(TINT));
  next_token();
  // The uses go straight into the symbol's own list, which a fresh declaration already has. The
  // symbol is an int and not a function, so attr_checkInterrupts reports the specifier and removes
  // it.
  attr_takeList(v->sy_attrs, nullptr);
  attr_checkInterrupts(v);
  EXPECT_EQ(vec_size(v->sy_attrs), 0u);
  EXPECT_EQ(count(2012), 1u) << all();
}

TEST_F(Attributes, IgnoredAndDroppedLists) {
  attr_define("deprecated");
  attr_define("__interrupt,.k");
  source("__attribute__((deprecated)) __interrupt(low_priority)");
  vector *list = new_list();
  next_token();
  attr_takeList(list, nullptr);
  next_token();
  attr_takeList(list, nullptr);
  vector *copy = new_list();
  attr_copyList(copy, list);
  // Only the interrupt use leaves the copy; the deprecated one stays. The counts below add up over
  // the test: the first 1316 comes from this call and the second from attr_ignoreList.
  attr_dropInterrupts(copy);
  EXPECT_EQ(vec_size(copy), 1u);
  EXPECT_EQ(count(1316), 1u) << all();
  attr_ignoreList(list);
  EXPECT_EQ(vec_size(list), 0u);
  EXPECT_EQ(count(1316), 2u) << all();
  EXPECT_EQ(count(2012), 1u) << all();
}

TEST_F(Attributes, QualifierAttributeAddsItsBits) {
  attr_define("const_attr,Qconst");
  source("__attribute__((const_attr))");
  next_token();
  uint64_t q = 0;
  vector *list = new_list();
  // With a second argument, a qualifier attribute hands its bits to the caller. The variable
  // starts at 0 so that the comparison shows exactly what was added.
  attr_takeList(list, &q);
  EXPECT_EQ(q, QUAL_CONST);
  // An unknown qualifier after Q is reported, but unlike the faults in FatalAttributes it does not
  // end the run. The definition is simply not stored.
  attr_define("bad,Qnosuch");
  EXPECT_EQ(count(1322), 1u);
  EXPECT_EQ(attr_lookupDef("bad"), nullptr);
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique. A null source means that the definitions alone must end the run.
struct fatal_case {
  const char *name;
  std::vector<const char *> specs;
  const char *source;
  const char *message;
};

class FatalAttributes : public VemIo, public ::testing::WithParamInterface<fatal_case> {};

TEST_P(FatalAttributes, EndTheRun) {
  const fatal_case &c = GetParam();
  // The block runs in a child process, whose standard error is matched against the message number.
  // The fixture's capture is therefore taken off inside it, which leaves the parent's capture
  // alone.
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        for (const char *s : c.specs) attr_define(s);
        if (c.source) {
          source(c.source);
          next_token();
        }
      },
      ::testing::ExitedWithCode(1), c.message);
}

// The first five cases fail while defining, the last three while the lexer checks arguments
// against a valid definition: none given, a string for an integer, and a value where v allows
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalAttributes,
    ::testing::Values(
        fatal_case{"declared_twice", {"deprecated", "deprecated"}, nullptr, "1320"},
        fatal_case{"empty_spec", {""}, nullptr, "1321"},
        fatal_case{"bad_letter", {"x,z"}, nullptr, "1321"},
        fatal_case{"positional_and_named", {"x,i,p,n,i"}, nullptr, "1321"},
        fatal_case{"list_before_named", {"x,.p,n,i"}, nullptr, "1321"},
        fatal_case{"missing_argument", {"address,i"}, "__attribute__((address()))", "1317"},
        fatal_case{"wrong_kind", {"address,i"}, "__attribute__((address(\"s\")))", "1318"},
        fatal_case{"void_parameter", {"x,v"}, "__attribute__((x(1)))", "1319"}),
    [](const ::testing::TestParamInfo<fatal_case> &i) { return std::string(i.param.name); });

TEST_F(Attributes, FormRecords) {
  attr_define("address,i");
  attr_define("__interrupt,.k");
  attr_define("sec,p,name,s");
  attr_define("nums,.i");
  open_streams();
  const char *names[] = {"__address__", "__interrupt", "__sec__", "__nums__"};
  for (const char *n : names) {
    // Only the name is filled in, because the form record is built from the definition found under
    // that name. Names without underscores get them, as __sec__ and its parameter __name__ show,
    // while __interrupt stays as it was defined.
    attr_use u{};
    u.au_name = n;
    attr_writeForm(&u, pcode_out);
    attr_writeForm(&u, pcode_out);  // once per definition
  }
  EXPECT_EQ(output(),
            "[t ~ __address__ i ]\n[t ~ __interrupt . k ]\n[t ~ __sec__ p __name__ s ]\n[t ~ "
            "__nums__ . i ]\n");
}

TEST_F(Attributes, UseRecordsAndTheDeclarationToken) {
  attr_define("deprecated");
  attr_define("address,i");
  attr_define("unsupported,s");
  open_streams();
  source(
      "__attribute__((deprecated, address(16))) __attribute__((deprecated, unsupported(\"x\")))");
  vector *first = new_list();
  next_token();
  attr_takeList(first, nullptr);
  vector *second = new_list();
  next_token();
  attr_takeList(second, nullptr);
  // Uses without values share one record per name; uses with values get
  // one each; __unsupported__ is never written.  Uses are numbered from 1:
  // "~T0" is what a symbol without attributes carries, so a first use
  // numbered 0 would read back as no attribute at all.
  EXPECT_STREQ(emit_attr_list(first, pcode_out), "~T1T2");
  EXPECT_STREQ(emit_attr_list(second, pcode_out), "~T1");
  EXPECT_STREQ(emit_attr_list(nullptr, pcode_out), "~T0");
  // The second list adds nothing to the file: deprecated reuses record 1 and unsupported is left
  // out. A form record comes just before the first use of its attribute.
  EXPECT_EQ(output(),
            "[t ~ __deprecated__ ]\n[t T1 __deprecated__ ]\n[t ~ __address__ i ]\n[t T2 "
            "__address__ 16 ]\n");
}

TEST_F(Attributes, InterruptUseRecordCarriesTheSpecifier) {
  attr_define("__interrupt,.k");
  open_streams();
  source("__interrupt(low_priority)");
  vector *list = new_list();
  next_token();
  attr_takeList(list, nullptr);
  EXPECT_STREQ(emit_attr_list(list, pcode_out), "~T1");
  // No blank is added before the specifier, so isp_toString has to bring its own. As the expected
  // text calls the same function, this checks where the specifier stands and not how it is
  // spelled.
  EXPECT_EQ(output(), std::string("[t ~ __interrupt . k ]\n[t T1 __interrupt") +
                          isp_toString(use_at(list, 0)->au_isp) + " ]\n");
}

}  // namespace
