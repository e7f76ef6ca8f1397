// Forms of valid C that user code and generated programs hold: void casts of
// any operand, qualified return types, parenthesised names of defined
// functions, addresses of members of array elements as initialisers, the
// types of C99's wide integer constants, "signed" alone and deeply nested
// calls.  Each is
// parsed in C90 and in C99 (where it is valid there) without a message, and
// its record is checked; the errors that stay are checked beside them.
#include "fixture.h"

#include <string>
#include <vector>

#include "cstd.h"
#include "settings.h"
#include "tree.h"

namespace {

enum : unsigned { IN_C90 = 1, IN_C99 = 2, IN_BOTH = 3 };

struct form_case {
  const char *what;
  unsigned standards;  // IN_C90, IN_C99 or both
  const char *source;  // one translation unit
  // The text of a record that must be in the p-code (empty: none), and,
  // when `marker` is set, the expression record after the one holding it.
  const char *record;
  const char *marker;
};

// The parser as the C99 front end runs it, or in its C90 default.
void select_standard(unsigned standard) {
  bool c99 = standard == IN_C99;
  cstd_set(c99 ? CSTD_C99 : CSTD_C90);
  opt_long_long = c99;
  boolEnabled = c99;
}

struct form_run {
  form_case form;
  unsigned standard;  // IN_C90 or IN_C99
};

// One run per case and standard it is valid in.
std::vector<form_run> runs_of(const std::vector<form_case> &cases) {
  std::vector<form_run> runs;
  for (const form_case &c : cases)
    for (unsigned standard : {IN_C90, IN_C99})
      if (c.standards & standard) runs.push_back(form_run{c, standard});
  return runs;
}

class CForms : public VemSyntax, public ::testing::WithParamInterface<form_run> {
 protected:
  void TearDown() override {
    select_standard(IN_C90);
    VemSyntax::TearDown();
  }
};

TEST_P(CForms, ParseWithoutMessages) {
  const form_case &c = GetParam().form;
  unsigned standard = GetParam().standard;
  select_standard(standard);
  std::string pcode = parse(c.source);
  const char *std_name = standard == IN_C99 ? " (C99)" : " (C90)";
  EXPECT_TRUE(numbers().empty()) << c.what << std_name << ": "
                                 << (messages().empty() ? "" : messages().front());
  if (c.marker) {
    EXPECT_EQ(expression_after(pcode, c.marker), c.record) << c.what << std_name;
  } else if (c.record[0]) {
    EXPECT_NE(pcode.find(c.record), std::string::npos) << c.what << std_name << "\n" << pcode;
  }
}

const char *const kVoidCasts =
    "int i, k, a;\n"
    "void t(void)\n{\n"
    "a = 1;\n(void)i;\n"
    "a = 2;\n(void)(k + 1);\n"
    "a = 3;\na ? (void)0 : (void)k;\n"
    "a = 4;\n(void)k++;\n"
    "a = 5;\n(void)(a ? (void)0 : (void)k);\n"
    "a = 6;\n(void)sizeof k;\n"
    "a = 7;\na ? (void)1.5 : (void)i;\n"
    "}\n";

const char *const kNestedCalls50 =
    "int f(int v);\nint r;\nvoid t(void)\n{\nr = "
    "f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f("
    "f(f(f(f(0))))))))))))))))))))))))))))))))))))))))))))))))))"
    ";\n}\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, CForms,
    ::testing::ValuesIn(runs_of({
        // A cast to void retypes its operand: the record is the operand
        // itself, with its side effects.
        form_case{"(void)i", IN_BOTH, kVoidCasts, "_i", "[e = _a -> 1 `i ]"},
        form_case{"(void)(k + 1)", IN_BOTH, kVoidCasts, "+ _k -> 1 `i", "[e = _a -> 2 `i ]"},
        form_case{"a ? (void)0 : (void)k", IN_BOTH, kVoidCasts, "? != _a -> 0 `i : 0  _k",
                  "[e = _a -> 3 `i ]"},
        form_case{"(void)k++", IN_BOTH, kVoidCasts, "++ _k -> 1 `i", "[e = _a -> 4 `i ]"},
        form_case{"(void) of a void conditional", IN_BOTH, kVoidCasts, "? != _a -> 0 `i : 0  _k",
                  "[e = _a -> 5 `i ]"},
        // Constants that spell their type (sizeof, floating constants)
        // become the void constant 0.
        form_case{"(void)sizeof k", IN_BOTH, kVoidCasts, "0 ", "[e = _a -> 6 `i ]"},
        form_case{"(void)1.5", IN_BOTH, kVoidCasts, "? != _a -> 0 `i : 0  _i", "[e = _a -> 7 `i ]"},
        form_case{"the compiler check's (void)argv", IN_BOTH,
                  "int main(int argc, char *argv[]) { (void)argv; return argc - 1; }\n",
                  "[e _argv ]", nullptr},
        // Qualifiers of a return type belong to it, not to the function.
        form_case{"const return type", IN_BOTH,
                  "static const unsigned char f(void) { return 1; }\n"
                  "unsigned char g(void) { return f(); }\n",
                  "[v _f `(Cuc ~T0 @X0 1 sf ]", nullptr},
        form_case{"volatile return type", IN_BOTH, "volatile int v(void);\n", "", nullptr},
        form_case{"const pointer return type", IN_BOTH,
                  "char *const h(void);\nconst char *const k(void);\n", "", nullptr},
        // A parenthesised name of a defined function.
        form_case{"(f)(int x) definition", IN_BOTH,
                  "static int (f)(int x) { return x + 1; }\n"
                  "int ((g))(int y) { return f(y); }\n",
                  "[e ) + _x -> 1 `i ]", nullptr},
        // The address of a member of an array element is an address
        // constant.
        form_case{"&g[1].m", IN_BOTH,
                  "struct S { char a; int m; };\nstruct S g[3];\nint *p = &g[1].m;\n",
                  "[i _p\n&U . *U + &U _g * -> -> -> 1 `i `ui `ux -> -> # *U &U _g `ui `ux 1\n]",
                  nullptr},
        form_case{"&g[0].m and &g[1].a", IN_BOTH,
                  "struct S { char a; int m; };\nstruct S g[3];\n"
                  "int *q = &g[0].m;\nchar *r = &g[1].a;\n",
                  "[i _r\n&U . *U + &U _g * -> -> -> 1 `i `ui `ux -> -> # *U &U _g `ui `ux 0\n]",
                  nullptr},
        form_case{"&s.in[2].m", IN_BOTH,
                  "struct S { char a; int m; };\nstruct T { int n; struct S in[3]; } s;\n"
                  "int *p = &s.in[2].m;\n",
                  "", nullptr},
        // C99's integer constants take the first type of their list
        // that holds them; C90 keeps its own rules (below).
        form_case{"0x1234567800000000UL", IN_C99, "unsigned long long g = 0x1234567800000000UL;\n",
                  "[i _g\n-> 1311768464867721216 `uo\n]", nullptr},
        form_case{"-9223372036854775807L - 1", IN_C99, "long long m = -9223372036854775807L - 1;\n",
                  "[i _m\n- -U -> 9223372036854775807 `o -> -> 1 `i `o\n]", nullptr},
        form_case{"18446744073709551615UL", IN_C99,
                  "unsigned long long u = 18446744073709551615UL;\n", "[i _u\n-> -1 `uo\n]",
                  nullptr},
        form_case{"4294967296 unsuffixed", IN_C99, "long long d = 4294967296;\n",
                  "[i _d\n-> 4294967296 `o\n]", nullptr},
        form_case{"0xFFFFFFFFFFFFFFFF unsuffixed", IN_C99,
                  "unsigned long long h = 0xFFFFFFFFFFFFFFFF;\n", "[i _h\n-> -1 `uo\n]", nullptr},
        form_case{"0x8000000000000000LL", IN_C99, "unsigned long long h = 0x8000000000000000LL;\n",
                  "[i _h\n-> -9223372036854775808 `uo\n]", nullptr},
        form_case{"40000U and 0x80000000L stay 32 bits", IN_C99,
                  "unsigned long w = 40000U + 0x80000000L;\n",
                  "[i _w\n+ -> -> 40000 `ui `ul -> 2147483648 `ul\n]", nullptr},
        // "signed" alone names int, as "unsigned" alone names unsigned
        // int: no basic type is missing.
        form_case{"signed alone", IN_BOTH,
                  "signed s;\nstruct B { signed m; volatile signed v; } b;\n",
                  "[v _s `i ~T0 @X0 1 e ]", nullptr},
        // Calls nested 50 deep (generated code nests deeply).
        form_case{"calls nested 50 deep", IN_BOTH, kNestedCalls50, "", nullptr},
    })));

// C90 keeps its own types of integer constants: an unsuffixed decimal
// constant that does not fit long is unsigned long, "L" with a value that
// does not fit long is unsigned long.
TEST_F(VemSyntax, C90ConstantTypesStay) {
  std::string pcode = parse("unsigned long a = 3000000000;\nunsigned long b = 3000000000L;\n");
  EXPECT_NE(pcode.find("[i _a\n-> 3000000000 `ul\n]"), std::string::npos) << pcode;
  EXPECT_NE(pcode.find("[i _b\n-> 3000000000 `ul\n]"), std::string::npos) << pcode;
}

struct refused_case {
  const char *source;
  std::vector<int> numbers;
};

class CFormsRefused : public VemSyntax, public ::testing::WithParamInterface<refused_case> {};

// What stays an error next to the forms above.
TEST_P(CFormsRefused, Numbers) {
  const refused_case &c = GetParam();
  parse(c.source);
  EXPECT_EQ(numbers(), c.numbers) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CFormsRefused,
    ::testing::Values(
        // A void value used as a value; the operand of a cast to void is
        // no lvalue.
        refused_case{"int a, i;\nvoid t(void)\n{\na = i == (void)0;\n}\n", {206}},
        refused_case{"int i;\nint *p;\nvoid t(void)\n{\np = &(void)i;\n}\n", {201}},
        refused_case{"int i;\nvoid t(void)\n{\n(void)i = 1;\n}\n", {202, 182}},
        // No type word at all is still implicit int.
        refused_case{"int f(void)\n{\nconst x = 2;\nreturn x;\n}\n", {374}},
        // Qualifiers of a function type itself.
        refused_case{"typedef int F(void);\nconst F f;\n", {290}},
        // The address of a member of an element chosen at run time.
        refused_case{"struct S { char a; int m; };\nstruct S g[3];\nint i;\nint *p = &g[i].m;\n",
                     {188}}));

// The expression stacks hold as many entries as a tree has levels: a
// hundred and one nested parentheses are read, and beyond that bound the
// fatal message ends the process.
TEST_F(VemSyntax, NestingWithinTheStacks) {
  std::string expr = std::string(101, '(') + "1" + std::string(101, ')');
  parse("int a;\nvoid t(void)\n{\na = " + expr + ";\n}\n");
  EXPECT_TRUE(numbers().empty());
}

}  // namespace
