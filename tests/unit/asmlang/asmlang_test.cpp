/*
 * Runs assembler source through the mid-range and KOR18 parsers and checks the symbol values and
 * messages that result. Most tests call parse(), which resets the shared assembler state, writes
 * the text to a temporary file, runs yyparse() and collects each message line; valueOf() and
 * reported() then inspect what that run left. Because symbols, messages and the language mode are
 * global, results must be checked before the next parse(). The keyword tests query the tables
 * directly and parse nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "alert.h"
#include "asmlex.h"
#include "asmparse.h"
#include "asmstate.h"
#include "cmode.h"
#include "keywords.h"
#include "kor18_grammar.h"
#include "kor18_keywords.h"
#include "macros.h"
#include "midrange_keywords.h"
#include "midrange_lang.h"
#include "nodes.h"
#include "objout.h"
#include "srcinput.h"
#include "symtab.h"

namespace {

// Parses a source text as one input file with the language chosen.
class Lang : public ::testing::Test {
 protected:
  void TearDown() override {
    src_reset();
    for (const std::string &p : files) unlink(p.c_str());
    // parse() never sets the mode, so one switched to asmora by a test would otherwise carry over
    // into the next.
    cmode_set("mvn");
  }

  // mkstemp() fills in the path and opens the file; fclose() also closes the descriptor that
  // fdopen() took over. The path is kept so that TearDown() can delete the file.
  std::string file(const std::string &text) {
    char path[] = "/tmp/zvasmlangXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    files.push_back(path);
    return path;
  }

  void parse(bool kor18, const std::string &text) {
    alert_reset();
    asm_resetModules();
    if (kor18)
      kor18_setTarget();
    else
      midrange_setTarget();
    alert_setPreHook(asm_setMessagePosition);
    alert_setFunc([](const char *line) { lines().push_back(line); });
    // The list is static and outlives both a parse and a test, so earlier messages must go before
    // this run.
    lines().clear();
    alert_setWarningLevel(-9);
    sym_init();
    tlab_init();
    src_setInputFiles({file(text)});
    yyparse();
    alert_setFunc(nullptr);
  }

  // Static because the message callback is a lambda without captures and cannot reach a fixture
  // object.
  static std::vector<std::string> &lines() {
    static std::vector<std::string> l;
    return l;
  }
  bool reported(const std::string &part) {
    for (const std::string &l : lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // EXPECT_NE lets the test go on, so a missing symbol yields an empty expression instead of a
  // null dereference.
  AsmExpr valueOf(const char *name) {
    AsmSymbol *s = find_symbol(name);
    EXPECT_NE(s, nullptr) << name;
    return s ? s->s_value : AsmExpr{};
  }

  std::vector<std::string> files;
};

TEST_F(Lang, KeywordsAreFoundInAnyCaseAndLongWordsAreNone) {
  for (const KwEntry &e : kor18_mainEntries()) {
    if (!*e.kw_name) continue;
    std::string upper = e.kw_name;
    for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const KwEntry *hit = kw_findAnyCase(kor18_mainTable, upper);
    ASSERT_NE(hit, nullptr) << e.kw_name;
    EXPECT_EQ(hit->kw_token, e.kw_token) << e.kw_name;
  }
  // These names are looked up as the table spells them, and a hit is enough; the token is not
  // compared.
  for (const KwEntry &e : midrange_mainEntries()) {
    if (!*e.kw_name) continue;
    EXPECT_NE(kw_findAnyCase(midrange_mainTable, e.kw_name), nullptr) << e.kw_name;
  }
  // A word of any length is looked up safely; one longer than every keyword
  // is none.
  std::string longWord(40000, 'n');
  EXPECT_EQ(kw_lookup(longWord, kor18_mainTable), -1);
  EXPECT_EQ(kw_lookup("MOVLW", kor18_mainTable), K18_MOVLW);
}

TEST_F(Lang, ReverseLookupsAnswerTheEarlierName) {
  const struct {
    uint32_t kind;
    uint32_t subop;
    const char *name;
  } cases[] = {
      {K18_TBLRD, 0x0009, "tblrd"}, {K18_LFSR, 0xEE20, "lfsr"}, {K18_RETFIE, 0x0013, "return"},
      {K18_BCC, 0xE600, "bmi"},     {K18_GOTO, 0xEF00, "goto"}, {K18_CALL, 0xED00, nullptr},
  };
  for (const auto &c : cases) {
    const KwEntry *e = kor18_findOp(c.kind, c.subop);
    // A null name marks a kind and subop for which no entry may be found.
    if (!c.name) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_STREQ(e->kw_name, c.name);
  }
  const KwEntry *addwfc = kor18_findOp(K18_ADDWF, 0x2000);
  ASSERT_NE(addwfc, nullptr);
  EXPECT_EQ(addwfc->kw_written, K18_ST_ALL);
  EXPECT_EQ(addwfc->kw_read, K18_ST_C);
}

// Numbers in the radix forms of each assembler.
TEST_F(Lang, RadixFormsPerAssembler) {
  const struct {
    bool kor18;
    bool asmora;
    const char *text;
    int64_t value;
  } cases[] = {
      {false, false, "0x1F", 31},
      {false, false, "$1F", 31},
      {false, false, "1Fh", 31},
      {false, false, "%101", 5},
      {false, false, "0b101", 5},
      {false, false, "101B", 5},
      {false, false, "@17", 15},
      {false, false, "17q", 15},
      {false, false, "10B", 2},
      {false, false, "0x1e3", 0x1e3},
      {true, false, "@17", 0x17},
      {true, false, "$1F", 31},
      {true, false, "1Fh", 31},
      {true, true, "H'1F'", 31},
      {true, true, "D'31'", 31},
      {true, true, "B'11111'", 31},
      {true, true, "O'37'", 31},
      {true, true, ".10", 10},
      // hexadecimal numbers written "0", digits and "h" whose first digit is B
      {true, false, "0B5h", 0xB5},
      {true, false, "0BEEFh", 0xBEEF},
      {false, false, "0b1h", 0xB1},
  };
  for (const auto &c : cases) {
    // The mode must be chosen before the text is parsed.
    cmode_set(c.asmora ? "asmora" : "mvn");
    parse(c.kor18, std::string("x equ ") + c.text + "\n");
    AsmExpr v = valueOf("x");
    EXPECT_TRUE(expr_isConst(v)) << c.text;
    EXPECT_EQ(v.v_offs, c.value) << c.text << (c.kor18 ? " (KOR18)" : " (mid-range)");
    EXPECT_TRUE(lines().empty()) << c.text << ": " << (lines().empty() ? "" : lines()[0]);
  }
}

TEST_F(Lang, TemporaryLabelReferencesAndTheLocationCounter) {
  // Case matters here: lower-case 10b refers back to temporary label 10, while 10B in the radix
  // test is binary 2.
  parse(false, "x equ 10b\ny equ 3f\n");
  EXPECT_EQ(valueOf("x").v_rtype, EXPR_TLAB_BACK);
  EXPECT_EQ(valueOf("x").v_offs, 10);
  EXPECT_EQ(valueOf("y").v_rtype, EXPR_TLAB_FWD);
  // A lone @ is the location counter, though @17 is hexadecimal 0x17 for the same assembler.
  parse(true, "x equ @\n");
  EXPECT_EQ(valueOf("x").v_rtype, EXPR_LOCATION);
}

TEST_F(Lang, PrecedencePerAssembler) {
  const struct {
    const char *text;
    int64_t midrange, kor18;
  } cases[] = {
      {"2+3*4", 14, 20},
      {"2&3*4", 8, 8},
      {"2*3+4", 10, 10},
      {"10-2-3", 5, 5},
      {"high 0x1234+1", 0x13, 0x13},
  };
  // KOR18 works left to right, so 2+3*4 is (2+3)*4 = 20. Mid-range multiplies first and gives 14,
  // yet takes 2&3*4 as (2&3)*4 = 8, not 2&12 = 0. For both, high binds before the addition: 0x12+1
  // = 0x13.
  for (const auto &c : cases) {
    parse(false, std::string("x equ ") + c.text + "\n");
    EXPECT_EQ(valueOf("x").v_offs, c.midrange) << c.text;
    parse(true, std::string("x equ ") + c.text + "\n");
    EXPECT_EQ(valueOf("x").v_offs, c.kor18) << c.text;
  }
}

TEST_F(Lang, LongLinesAndManyLinesReadWhole) {
  // A line of 40,000 characters, and an include past line 32,767 whose
  // messages and the including file's numbering stay right.
  std::string big = "x equ 0";
  for (int i = 0; i < 20000; ++i) big += "+0";
  // The other terms are all zero, so the value 2 appears only if the very end of the line was
  // read.
  big += "+2\n";
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "\n";
  many += "\tbogus\n";
  std::string inc = file(many);
  parse(true, big + "\tinclude \"" + inc + "\"\n\tnop\n\tnop\n\tbogus2\n");
  EXPECT_EQ(valueOf("x").v_offs, 2);
  EXPECT_TRUE(reported(": 40001: (876)"));
  // (three tokens after the first syntax error come before the next.)
  EXPECT_TRUE(reported(": 5: (876)"));
}

TEST_F(Lang, CarriageReturnsAndAMissingNewline) {
  // The first line ends in a carriage return and newline, the last in neither; both symbols must
  // still get their values.
  parse(true, "x equ 5\r\ny equ 6");
  EXPECT_EQ(valueOf("x").v_offs, 5);
  EXPECT_EQ(valueOf("y").v_offs, 6);
  EXPECT_TRUE(reported("(337)"));
}

}  // namespace
