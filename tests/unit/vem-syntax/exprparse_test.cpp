// The trees the expression parser builds, read back from the expression
// record of one statement, and the messages of malformed expressions.
#include "fixture.h"

#include "alert.h"
#include "tree.h"

#include <string>

namespace {

struct shape_case {
  const char *statement;  // one expression statement
  const char *record;     // its expression record, without "[e " and " ]"
};

// Every case is parsed in the body of a function that sees these
// declarations.
const char *const prelude =
    "int a, b, c, d, e, x, y, i;\n"
    "int *p;\n"
    "int v[5];\n"
    "int m[2][3];\n"
    "struct S { int k; struct S *next; } s, *ps;\n"
    "int f1(int);\n"
    "int f2(int, int);\n"
    "int g(void);\n";

class ExprShape : public VemSyntax, public ::testing::WithParamInterface<shape_case> {};

TEST_P(ExprShape, Record) {
  const shape_case &c = GetParam();
  std::string src = std::string(prelude) + "void t(void)\n{\n" + c.statement + "\n}\n";
  std::string pcode = parse(src);
  EXPECT_EQ(expression_after(pcode, "[f ]"), c.record) << c.statement;
  EXPECT_TRUE(numbers().empty()) << c.statement;
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, ExprShape,
    ::testing::Values(
        // Assignments bind to the right, other binary operators to the left.
        shape_case{"a = b = c;", "= _a = _b _c"}, shape_case{"a - b - c;", "- - _a _b _c"},
        shape_case{"a + b * c;", "+ _a * _b _c"}, shape_case{"a << b + c;", "<< _a + _b _c"},
        shape_case{"a = b & c == d;", "= _a & _b -> == _c _d `i"},
        shape_case{"a = b | c ^ d & e;", "= _a | _b ^ _c & _d _e"},
        shape_case{"a = !b && c || d;",
                   "= _a -> || && ! != _b -> 0 `i != _c -> 0 `i != _d -> 0 `i `i"},
        // Conditionals nest to the right.
        shape_case{"a = b ? c : d ? e : x;", "= _a ? != _b -> 0 `i : _c ? != _d -> 0 `i : _e _x"},
        // Unary operators bind tighter than binary ones; postfix tighter
        // than prefix.
        shape_case{"a = -b * c;", "= _a * -U _b _c"},
        shape_case{"a = *p++;", "= _a *U ++ _p * -> -> 1 `i `x -> -> # *U _p `i `x"},
        shape_case{"a = x++ + ++y;", "= _a + ++ _x -> 1 `i =+ _y -> 1 `i"},
        shape_case{"--a;", "=- _a -> 1 `i"}, shape_case{"a--;", "-- _a -> 1 `i"},
        // Casts and sizeof of a type name.
        shape_case{"a = (char)b + 1;", "= _a + -> -> _b `c `i -> 1 `i"},
        shape_case{"a = sizeof(int) * 2;", "= _a -> * -> # `i `ui -> -> 2 `i `ui `i"},
        // The comma operator, and calls with one argument that is a
        // sequence, two arguments, and none.
        shape_case{"a = 1, b = 2;", "; = _a -> 1 `i = _b -> 2 `i"},
        shape_case{"f1((a, b));", "( _f1 (1 ; _a _b"}, shape_case{"f2(a, b);", "( _f2 (2 , _a _b"},
        shape_case{"f2(a = 1, b);", "( _f2 (2 , = _a -> 1 `i _b"}, shape_case{"g();", "( _g .."},
        // Members, subscripts.
        shape_case{"a = s.k + ps->k;", "= _a + . _s 0 . *U _ps 0"},
        shape_case{"ps = ps->next->next;", "= _ps . *U . *U _ps 1 1"},
        shape_case{"a = v[i];", "= _a *U + &U _v * -> -> _i `ui `ux -> -> # *U &U _v `ui `ux"},
        shape_case{"p = &v[5];",
                   "= _p &U *U + &U _v * -> -> -> 5 `i `ui `ux -> -> # *U &U _v `ui `ux"}));

struct message_case {
  const char *statement;
  std::vector<int> numbers;
};

class ExprMessages : public VemSyntax, public ::testing::WithParamInterface<message_case> {};

TEST_P(ExprMessages, Numbers) {
  const message_case &c = GetParam();
  alert_setWarningLevel(-9);
  std::string src = std::string(prelude) + "void t(void)\n{\n" + c.statement + "\n}\n";
  parse(src);
  EXPECT_EQ(numbers(), c.numbers) << c.statement;
}

INSTANTIATE_TEST_SUITE_P(Errors, ExprMessages,
                         ::testing::Values(
                             // The parenthesised type name is the operand of sizeof.
                             message_case{"a = sizeof (char) x;", {195}},
                             message_case{"a = b +;", {195}}, message_case{"a = (b + c;", {194}},
                             message_case{"a = v[1;", {310}},
                             // Subscripts against the dimension: one past the end only under &.
                             message_case{"a = v[5];", {360}}, message_case{"a = v[-1];", {360}},
                             message_case{"p = &v[5];", {}}, message_case{"a = v[4];", {}},
                             // Calls: a prototype's count, a non-function, an undeclared name.
                             message_case{"f2(1);", {187}}, message_case{"f1(1, 2);", {186}},
                             message_case{"g(1);", {185}},
                             message_case{"a = undeclared_fn(1);", {361}},
                             message_case{"a = nowhere + 1;", {192}},
                             // A cast to a struct: 191, then the conversion itself is refused.
                             message_case{"a = (struct S)1;", {191, 207, 182}}));

// An expression of more nested parentheses than the stacks hold is too
// complex: the fatal message ends the process.
TEST_F(VemSyntax, NestingBeyondTheStacksIsFatal) {
  std::string expr(EXPR_MAX_DEPTH + 1, '(');
  expr += "1";
  expr += std::string(EXPR_MAX_DEPTH + 1, ')');
  std::string src = "int a;\nvoid t(void)\n{\na = " + expr + ";\n}\n";
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        parse(src);
      },
      ::testing::ExitedWithCode(1), "\\(295\\) expression too complex");
}

// A case value that is a conditional: its own ":" belongs to the "?", the
// one after it ends the value (which the evaluator cannot fold: 188), and
// the statement after the label is read as usual.
TEST_F(VemSyntax, ConditionalCaseValue) {
  std::string pcode = parse(
      "int x, y;\nvoid t(int v)\n{\nswitch (v) { case 1 ? 2 : 3: x = 1; case 4 + 1 ? 6 : 7: y = 2; "
      "}\n}\n");
  EXPECT_EQ(numbers(), (std::vector<int>{188, 188}));
  EXPECT_NE(pcode.find("[e = _x -> 1 `i ]"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[e = _y -> 2 `i ]"), std::string::npos) << pcode;
}

}  // namespace
