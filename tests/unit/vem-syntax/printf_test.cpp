// Calls of a function named by the printf_check pragma: the arguments are
// checked against the conversions of a literal format, and the features
// the formats use are collected on the function.
#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "lexer.h"
#include "settings.h"
#include "symtab.h"

namespace {

// The pragma line is handled here as the pragma module does it: the named
// function's calls are format-checked.
void printf_check_pragma(const char *text) {
  const char *word = "printf_check";
  size_t n = std::strlen(word);
  if (std::strncmp(text, word, n) != 0) return;
  const char *name = text + n;
  while (*name == ' ' || *name == '\t') ++name;
  std::string s(name);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  sym_lookup(s.c_str())->sy_flags |= PRINTFCHECK;
}

const char *const prelude =
    "#pragma printf_check printf\n"
    "int printf(const char *, ...);\n"
    "char *fmt;\n"
    "char c;\n"
    "long l;\n"
    "int *ip;\n"
    "short *sp;\n"
    "long *lp;\n";

struct format_case {
  const char *call;
  std::vector<int> numbers;
};

class PrintfFormat : public VemSyntax, public ::testing::WithParamInterface<format_case> {
 protected:
  void SetUp() override {
    VemSyntax::SetUp();
    lex_pragma_handler = printf_check_pragma;
  }
  void TearDown() override {
    lex_pragma_handler = nullptr;
    VemSyntax::TearDown();
  }
};

TEST_P(PrintfFormat, Messages) {
  const format_case &c = GetParam();
  parse(std::string(prelude) + "void t(void)\n{\n" + c.call + "\n}\n");
  EXPECT_EQ(numbers(), c.numbers) << c.call;
}

INSTANTIATE_TEST_SUITE_P(Arguments, PrintfFormat,
                         ::testing::Values(format_case{"printf(\"%d %s\", 1, \"x\");", {}},
                                           format_case{"printf(\"%c%d\", c, c);", {}},
                                           format_case{"printf(\"%ld %s\", l, fmt);", {}},
                                           format_case{"printf(\"%n %ln\", ip, lp);", {}},
                                           format_case{"printf(\"%hn\", sp);", {973, 325}},
                                           format_case{"printf(\"%d %s\", 1);", {331}},
                                           format_case{"printf(\"%ld\", 1);", {326}},
                                           format_case{"printf(\"%lld\", 1);", {327}},
                                           format_case{"printf(\"%d\", 1.5);", {328}},
                                           format_case{"printf(\"%f\", 1);", {329}},
                                           format_case{"printf(\"%s\", 1);", {330}},
                                           format_case{"printf(\"%n\", sp);", {330}},
                                           format_case{"printf(\"%d\", 1, 2, 3);", {324, 324}},
                                           format_case{"printf(\"%q\", 1);", {975, 325}},
                                           format_case{"printf(\"%5\", 1);", {969, 325}},
                                           // Without a literal format nothing can be checked.
                                           format_case{"printf(fmt, 1.0);", {}}));

// The feature bits each call collects are kept on the function and, with
// -fp, written at the end of the unit.
TEST_F(VemSyntax, PrintfFeatureRecord) {
  lex_pragma_handler = printf_check_pragma;
  opt_printf_features = true;
  std::string pcode = parse(std::string(prelude) + "void t(void)\n{\nprintf(\"%5.2f\", 1.0);\n}\n");
  lex_pragma_handler = nullptr;
  EXPECT_TRUE(numbers().empty());
  // Bit 23 for a checked call, 13 for f, 15 a width, 16 a precision.
  unsigned mask = (1u << 23) | (1u << 13) | (1u << 15) | (1u << 16);
  EXPECT_NE(pcode.find("[p f _printf " + std::to_string(mask) + " ]"), std::string::npos) << pcode;
}

TEST_F(VemSyntax, PrintfFeaturesOfAFormatNotKnown) {
  lex_pragma_handler = printf_check_pragma;
  opt_printf_features = true;
  std::string pcode = parse(std::string(prelude) + "void t(void)\n{\nprintf(fmt, 1.0);\n}\n");
  lex_pragma_handler = nullptr;
  unsigned mask = 0x800000u | 0x100200u | 0x1b86au;
  EXPECT_NE(pcode.find("[p f _printf " + std::to_string(mask) + " ]"), std::string::npos) << pcode;
}

}  // namespace
