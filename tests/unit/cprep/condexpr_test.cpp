// The #if evaluator: values, precedence, signedness, skipped operands and
// the errors, each case read as the rest of an #if line.
#include "alert.h"
#include "condexpr.h"
#include "macro.h"
#include "options.h"
#include "scanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<int> reported;

void capture(const char *line) {
  // Lines carry "(number) " before the text.
  const char *p = line;
  while ((p = strchr(p, '(')) != nullptr) {
    char *end;
    long n = strtol(p + 1, &end, 10);
    if (end != p + 1 && *end == ')') {
      reported.push_back(static_cast<int>(n));
      return;
    }
    ++p;
  }
}

struct Case {
  const char *expr;
  uint64_t value;
  std::vector<int> messages;
};

class CondExpr : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ident_length = 31;
    scanner_init();
    alert_setFunc(capture);
    alert_setMaxErrors(1000000);
    alert_setWarningLevel(-9);
    define_text_macro("ONE", "1");
    define_text_macro("PLUS", "1 +");
    define_text_macro("X", "1");
    define_text_macro("EMPTY", "");
    // The sizes the KOR18 driver passes: -S1,2,2,3,4,3,3 and -SP3,3,3,3,3,3,3.
    const int16_t sizes[] = {1, 2, 2, 3, 4, 3, 3, 0};
    for (int i = 0; i < SIZE_TABLE_ENTRIES; ++i) {
      size_table[i].size = sizes[i];
      size_table[i].pointer_size = 3;
    }
  }

  // Evaluates one expression line and drains what is left of it.
  uint64_t eval(const char *expr) {
    reported.clear();
    std::vector<unit> text = units_from((std::string(expr) + "\n").c_str());
    push_text(text.data());
    uint64_t v = evaluate_condition();
    while (read_unit() != 0) {}
    return v;
  }
};

void check(uint64_t got, const Case &c) {
  EXPECT_EQ(got, c.value) << c.expr;
  EXPECT_EQ(reported, c.messages) << c.expr;
}

TEST_F(CondExpr, ValuesAndSignedness) {
  const Case cases[] = {
      {"4294967296", 4294967296u, {}},
      {"-1 > 0u", 1, {}},
      {"-1 > 0", 0, {}},
      {"~0 == -1", 1, {}},
      {"!!5", 1, {}},
      {"!!0", 0, {}},
      {"0x10 == 16 && 010 == 8 && 10u == 10", 1, {}},
      {"0xFFFFFFFFFFFFFFFF > 0", 1, {}},  // top bit set: unsigned
      {"-9223372036854775807 - 1 < 0", 1, {}},
      {"1 << 65", 2, {}},  // shift counts are taken modulo 64
      {"-8 >> 1 == -4", 1, {}},
      {"0xFFFFFFFFFFFFFFF0 >> 4 == 0x0FFFFFFFFFFFFFFF", 1, {}},
      {"(-9223372036854775807 - 1) / -1 < 0", 1, {}},
      {"(-9223372036854775807 - 1) % -1", 0, {}},
      {"7 / -2 == -3 && -7 % 2 == -1", 1, {}},
      {"-1 / 2u > 0", 1, {}},
      {"UNDEFINED_NAME", 0, {}},
      {"ONE + ONE", 2, {}},
      {"EMPTY 5", 5, {}},
      {"'a'", 97, {}},
      {"'\\n' == 10 && '\\x41' == 65 && '\\101' == 65 && '\\q' == 'q'", 1, {}},
      {"''", 0, {}},
      {"'ab'", 24930, {174}},
      {"(1 ? -1 : 0u) > 0", 1, {}},
      {"1 )", 1, {}},  // a ")" without "(" is dropped
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

// Every comparison with equal operands, and where signed and unsigned
// comparison part, in both kinds: a "<=" that became "<" (or the like) in
// one kind shows here.
TEST_F(CondExpr, ComparisonsOfEqualAndMixedOperands) {
  const Case cases[] = {
      {"5 <= 5", 1, {}},  {"5 >= 5", 1, {}},   {"5 < 5", 0, {}},     {"5 > 5", 0, {}},
      {"5 == 5", 1, {}},  {"5 != 5", 0, {}},   {"-3 <= -3", 1, {}},  {"-3 >= -3", 1, {}},
      {"-3 < -3", 0, {}}, {"-3 > -3", 0, {}},  {"5u <= 5u", 1, {}},  {"5u >= 5", 1, {}},
      {"5 < 5u", 0, {}},  {"5u > 5u", 0, {}},  {"-1 <= -1u", 1, {}}, {"-1u >= -1", 1, {}},
      {"-1 <= 0", 1, {}}, {"-1 <= 0u", 0, {}}, {"-1 >= 0", 0, {}},   {"-1 >= 0u", 1, {}},
      {"0 < -1", 0, {}},  {"0u < -1", 1, {}},  {"-2 < -1", 1, {}},   {"-2 > -1", 0, {}},
      {"4 <= 3", 0, {}},  {"3 >= 4", 0, {}},   {"3u <= 4u", 1, {}},  {"4u >= 3u", 1, {}},
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

// Shift counts 32 to 63 (a count masked to five bits shows here) and the
// signed division and remainder of ordinary values, beside the unsigned ones.
TEST_F(CondExpr, WideShiftsAndSignedDivision) {
  const Case cases[] = {
      {"1 << 32", 0x100000000u, {}},
      {"1 << 40", 0x10000000000u, {}},
      {"3 << 62", 0xC000000000000000u, {}},
      {"1 << 63", 0x8000000000000000u, {}},
      {"0x8000000000000000 >> 32", 0x80000000u, {}},  // unsigned: logical
      {"0x8000000000000000 >> 63", 1, {}},
      {"-4294967296 >> 32", static_cast<uint64_t>(-1), {}},  // signed: arithmetic
      {"-1 >> 63", static_cast<uint64_t>(-1), {}},
      {"0x7FFFFFFFFFFFFFFF >> 48", 0x7FFF, {}},
      {"-7 / 2", static_cast<uint64_t>(-3), {}},
      {"-8 / -2", 4, {}},
      {"9 / -4", static_cast<uint64_t>(-2), {}},
      {"7 / -1", static_cast<uint64_t>(-7), {}},  // the divisor -1 has a branch of its own
      {"-7 / -1", 7, {}},
      {"7 % -1", 0, {}},
      {"-9 % 4", static_cast<uint64_t>(-1), {}},
      {"9 % -4", 1, {}},
      {"-9 % -4", static_cast<uint64_t>(-1), {}},
      {"100 / 7", 14, {}},
      {"-8 / 2u", 0x7FFFFFFFFFFFFFFCu, {}},  // unsigned when either is
      {"-9 % 4u", 3, {}},
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

TEST_F(CondExpr, CPrecedence) {
  const Case cases[] = {
      {"1 | 2 ^ 3", 1, {}},  // | below ^: 1 | (2 ^ 3)
      {"(1 | 2) ^ 3", 0, {}},
      {"6 & 3 ^ 1", 3, {}},  // ^ below &: (6 & 3) ^ 1
      {"1 | 6 & 3", 3, {}},
      {"2 ^ 3 | 4", 5, {}},
      {"1 + 2 * 3 == 7", 1, {}},
      {"1 << 2 + 1", 8, {}},
      {"1 < 2 == 1", 1, {}},
      {"- - 3", 3, {}},
      {"!0 + 1", 2, {}},
      {"1 || 0 && 0", 1, {}},
      // ?: groups to the right
      {"1 ? 2 : 0 ? 0 : 4", 2, {}},
      {"0 ? 1 : 0 ? 5 : 4", 4, {}},
      {"0 ? 1 : 1 ? 5 : 4", 5, {}},
      {"1 ? 0 ? 7 : 8 : 9", 8, {}},
      {"0 || 1 ? 3 : 4", 3, {}},
      {"1 ? 2 : 3 + 4", 2, {}},
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

TEST_F(CondExpr, SkippedOperandsAreQuiet) {
  const Case cases[] = {
      {"1 / 0", 0, {175}},
      {"1 % 0", 0, {990}},
      {"0 && 1 / 0", 0, {}},
      {"1 || 1 % 0", 1, {}},
      {"0 ? 1 / 0 : 2", 2, {}},
      {"1 ? 2 : 1 / 0", 2, {}},
      {"1 ? 0 ? 1 / 0 : 2 : 3", 2, {}},
      {"0 ? 1 : 0 ? 1 / 0 : 6", 6, {}},
      {"1 ? 0 : 1 ? 1 / 0 : 6", 0, {}},
      {"0 && 'ab'", 0, {}},
      {"0 && #", 1, {}},  // a bad character in a skipped operand: true, no message
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

TEST_F(CondExpr, DefinedAndSizeof) {
  const Case cases[] = {
      {"defined X || defined(Y)", 1, {}},
      {"defined ( X ) && !defined Y", 1, {}},
      {"defined 3", 1, {127}},
      {"defined(X", 1, {127}},
      {"sizeof(char)", 1, {2035}},
      {"sizeof(unsigned long int)", 4, {2035}},
      {"sizeof(short long) == 3", 1, {2035}},
      {"sizeof(__int24)", 3, {2035}},
      {"sizeof(int *)", 3, {1486, 2035}},
      {"sizeof(int (*)())", 3, {2035}},
      {"sizeof(double)", 3, {2035}},
      {"sizeof(long double)", 1, {131}},
      {"sizeof(unsigned)", 1, {132}},
      {"sizeof(mytype)", 1, {130}},
      {"sizeof int", 1, {134}},
      {"sizeof(int * *)", 1, {134}},
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

TEST_F(CondExpr, ErrorsCountAsTrue) {
  std::string deep(130, '(');
  deep += "1";
  const Case cases[] = {
      {"(1", 1, {122}},         {"1 +", 1, {120}},   {"PLUS", 1, {120}},  {"* 2", 1, {120}},
      {"1 2", 1, {117}},        {"\"s\"", 1, {126}}, {"1 = 2", 1, {128}}, {"#", 1, {124}},
      {"1 . 5", 1, {119}},      {"1 ? 2", 1, {123}}, {"1 : 2", 1, {123}}, {"0 \\ 1", 1, {129}},
      {deep.c_str(), 1, {121}},
  };
  for (const Case &c : cases) check(eval(c.expr), c);
}

}  // namespace
