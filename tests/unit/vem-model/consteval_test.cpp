// Constant expressions: the constant-expression test and the integer
// evaluator, which computes as the target does (C's conversions at the
// widths of the type-size table).
#include "fixture.h"

#include "consteval.h"
#include "settings.h"
#include "typing.h"

namespace {

// The expected values rest on the default type sizes: a 16-bit int and a 32-bit long, so int
// arithmetic wraps at 65536.
class ConstEval : public VemModel {};

// Node builders for the table: the trees hold their operands as written,
// with the C type of each node.
tree_node *k(int64_t v, uint32_t code = TINT) { return int_leaf(v, code); }

// The target type goes in twice, as the type leaf on the right and as the type of the OP_CONV node
// itself.
tree_node *cast(uint32_t code, tree_node *t) {
  type_record tp = type_of_basic(code);
  tree_node *n = node_new(OP_CONV);
  n->tn_left = t;
  n->tn_right = type_leaf(&tp);
  n->tn_type = tp;
  return n;
}

// Builds the same leaf as k; the separate name marks cases where the value does not fit the type.
// No OP_CONV node is in the tree, yet 300 as unsigned char must read as 300 - 256 = 44.
tree_node *retyped(int64_t v, uint32_t code) { return int_leaf(v, code); }

// The node takes its operand's type without promotion. For ~(unsigned char)0 the node is thus
// typed unsigned char, but -1 is expected and not 255, so the evaluator has to promote the operand
// itself.
tree_node *un(uint32_t op, tree_node *a) {
  tree_node *n = node_new(op);
  n->tn_left = a;
  n->tn_type = a->tn_type;
  return n;
}

// The node takes the left operand's type, whatever the right one is. In -1 < 0u it is therefore
// typed int, while the expected 0 needs both sides converted to unsigned int: 65535 < 0 is false.
// The evaluator must work out the common type from the operands.
tree_node *bin(uint32_t op, tree_node *a, tree_node *b) {
  tree_node *n = node_new(op);
  n->tn_left = a;
  n->tn_right = b;
  n->tn_type = a->tn_type;
  return n;
}

// The operand is a type leaf and not an expression; the result has the type size_type() gives.
tree_node *size_of(uint32_t code) {
  type_record tp = type_of_basic(code);
  tree_node *n = node_new(OP_SIZEOF);
  n->tn_left = type_leaf(&tp);
  n->tn_type = size_type();
  return n;
}

// The unsigned variant of an integer type has the code right after the signed one.
const uint32_t UINT = TINT + 1, UCHAR = TCHAR + 1, ULONG = TLONG + 1, LLONG = TLONGLONG;

// The tree comes from a function, so it is built while the test runs, after SetUp, and not during
// static initialisation. When ok is false the value is not looked at.
struct FoldCase {
  const char *what;
  tree_node *(*build)();
  bool ok;
  int64_t value;
};

// Results are cut to the width of the converted type. 0xFFFFu * 2 is 131070, less 65536 gives
// 65534; (char)0x1FF keeps the byte 0xFF, which is -1. A shift count is taken modulo 64 and not
// modulo the type's width: 1 << 64 shifts by 0 and gives 1, while 1 << 16 really shifts, and 65536
// wraps to 0 in an int. The mixed bitwise case is grouped by hand: 6 & 3 is 2, | 8 gives 10, ^ 1
// gives 11.
const FoldCase fold_cases[] = {
    {"(unsigned char)300", [] { return cast(UCHAR, k(300)); }, true, 44},
    {"300 retyped as unsigned char", [] { return retyped(300, UCHAR); }, true, 44},
    {"(signed char)200", [] { return cast(TCHAR, k(200)); }, true, -56},
    {"(char)0x1FF", [] { return cast(TCHAR, k(0x1FF)); }, true, -1},
    {"(unsigned long)-1", [] { return cast(ULONG, k(-1)); }, true, 4294967295LL},
    {"(int)70000L", [] { return cast(TINT, k(70000, TLONG)); }, true, 70000 - 65536},
    {"-1 < 0u", [] { return bin(OP_LT, k(-1), k(0, UINT)); }, true, 0},
    {"-1 < 0", [] { return bin(OP_LT, k(-1), k(0)); }, true, 1},
    {"-1L < 0u: long holds every unsigned int", [] { return bin(OP_LT, k(-1, TLONG), k(0, UINT)); },
     true, 1},
    {"-1 == 65535u", [] { return bin(OP_EQ, k(-1), k(65535, UINT)); }, true, 1},
    {"32767 + 1 wraps in a 16-bit int", [] { return bin(OP_ADD, k(32767), k(1)); }, true, -32768},
    {"65535u + 1", [] { return bin(OP_ADD, k(65535, UINT), k(1)); }, true, 0},
    {"0xFFFFu * 2", [] { return bin(OP_MUL, k(0xFFFF, UINT), k(2)); }, true, 65534},
    {"32767 + 1L", [] { return bin(OP_ADD, k(32767), k(1, TLONG)); }, true, 32768},
    {"-7 / 2 rounds toward zero", [] { return bin(OP_DIV, k(-7), k(2)); }, true, -3},
    {"65535u / -1: unsigned division", [] { return bin(OP_DIV, k(65535, UINT), k(-1)); }, true, 1},
    // Signed division of ordinary values: every sign combination, and a
    // divisor of -1, which the evaluator negates by hand.
    {"8 / 3", [] { return bin(OP_DIV, k(8), k(3)); }, true, 2},
    {"-8 / 3", [] { return bin(OP_DIV, k(-8), k(3)); }, true, -2},
    {"8 / -3", [] { return bin(OP_DIV, k(8), k(-3)); }, true, -2},
    {"-8 / -3", [] { return bin(OP_DIV, k(-8), k(-3)); }, true, 2},
    {"7 / -1", [] { return bin(OP_DIV, k(7), k(-1)); }, true, -7},
    {"-7 / -1", [] { return bin(OP_DIV, k(-7), k(-1)); }, true, 7},
    {"-32768 / -1 wraps in a 16-bit int", [] { return bin(OP_DIV, k(-32768), k(-1)); }, true,
     -32768},
    {"100000L / -10", [] { return bin(OP_DIV, k(100000, TLONG), k(-10)); }, true, -10000},
    // Every comparison of equal operands, signed and unsigned.
    {"5 < 5", [] { return bin(OP_LT, k(5), k(5)); }, true, 0},
    {"5 > 5", [] { return bin(OP_GT, k(5), k(5)); }, true, 0},
    {"5 <= 5", [] { return bin(OP_LE, k(5), k(5)); }, true, 1},
    {"5 >= 5", [] { return bin(OP_GE, k(5), k(5)); }, true, 1},
    {"5 == 5", [] { return bin(OP_EQ, k(5), k(5)); }, true, 1},
    {"5 != 5", [] { return bin(OP_NE, k(5), k(5)); }, true, 0},
    {"-3 <= -3", [] { return bin(OP_LE, k(-3), k(-3)); }, true, 1},
    {"-3 >= -3", [] { return bin(OP_GE, k(-3), k(-3)); }, true, 1},
    {"-3 < -3", [] { return bin(OP_LT, k(-3), k(-3)); }, true, 0},
    {"-3 > -3", [] { return bin(OP_GT, k(-3), k(-3)); }, true, 0},
    {"7u < 7u", [] { return bin(OP_LT, k(7, UINT), k(7, UINT)); }, true, 0},
    {"7u > 7u", [] { return bin(OP_GT, k(7, UINT), k(7, UINT)); }, true, 0},
    {"7u <= 7u", [] { return bin(OP_LE, k(7, UINT), k(7, UINT)); }, true, 1},
    {"7u >= 7u", [] { return bin(OP_GE, k(7, UINT), k(7, UINT)); }, true, 1},
    {"7u == 7u", [] { return bin(OP_EQ, k(7, UINT), k(7, UINT)); }, true, 1},
    {"7u != 7u", [] { return bin(OP_NE, k(7, UINT), k(7, UINT)); }, true, 0},
    {"-1 >> 1", [] { return bin(OP_SHR, k(-1), k(1)); }, true, -1},
    {"0xFFFFu >> 1", [] { return bin(OP_SHR, k(0xFFFF, UINT), k(1)); }, true, 32767},
    {"1 << 64: the count modulo 64", [] { return bin(OP_SHL, k(1), k(64)); }, true, 1},
    {"1 << 15 in a 16-bit int", [] { return bin(OP_SHL, k(1), k(15)); }, true, -32768},
    {"1 << 16 in a 16-bit int", [] { return bin(OP_SHL, k(1), k(16)); }, true, 0},
    {"1L << 16", [] { return bin(OP_SHL, k(1, TLONG), k(16)); }, true, 65536},
    {"(char)1 << 8: the left operand is promoted",
     [] { return bin(OP_SHL, cast(TCHAR, k(1)), k(8)); }, true, 256},
    {"~0u", [] { return un(OP_COMPL, k(0, UINT)); }, true, 65535},
    {"~0", [] { return un(OP_COMPL, k(0)); }, true, -1},
    {"~(unsigned char)0 is an int", [] { return un(OP_COMPL, cast(UCHAR, k(0))); }, true, -1},
    {"-(unsigned)1", [] { return un(OP_NEG, k(1, UINT)); }, true, 65535},
    {"-(-32768)", [] { return un(OP_NEG, k(-32768)); }, true, -32768},
    {"+5", [] { return un(OP_UPLUS, k(5)); }, true, 5},
    {"!5", [] { return un(OP_NOT, k(5)); }, true, 0},
    {"!0", [] { return un(OP_NOT, k(0)); }, true, 1},
    {"5 && 0", [] { return bin(OP_LAND, k(5), k(0)); }, true, 0},
    {"0 || 3", [] { return bin(OP_LOR, k(0), k(3)); }, true, 1},
    {"6 & 3 | 8 ^ 1", [] { return bin(OP_XOR, bin(OP_OR, bin(OP_AND, k(6), k(3)), k(8)), k(1)); },
     true, 11},
    {"sizeof(int) * 2", [] { return bin(OP_MUL, size_of(TINT), k(2)); }, true, 4},
    {"sizeof(long)", [] { return size_of(TLONG); }, true, 4},
    {"sizeof(float) is not evaluated", [] { return size_of(TFLOAT); }, false, 0},
    {"10 % 3 is not evaluated", [] { return bin(OP_MOD, k(10), k(3)); }, false, 0},
    {"a floating constant", [] { return node_new(OP_FCONST); }, false, 0},
    {"(float)3", [] { return cast(TFLOAT, k(3)); }, false, 0},
    {"3 retyped as double", [] { return retyped(3, TDOUBLE); }, false, 0},
    {"a string", [] { return node_new(OP_STRING); }, false, 0},
    {"a comma", [] { return bin(OP_SEQ, k(1), k(2)); }, false, 0},
    {"an operand that cannot be evaluated", [] { return bin(OP_ADD, k(1), node_new(OP_FCONST)); },
     false, 0},
};

TEST_F(ConstEval, FoldsAsTheTargetComputes) {
  for (const FoldCase &c : fold_cases) {
    tree_node *t = c.build();
    int64_t v = 0;
    EXPECT_EQ(fold_int(t, &v), c.ok) << c.what;
    // After a failed fold v has no agreed content, so only the return value is checked.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.what;
    }
    tree_free(t);
  }
  // Neither wrapping nor a refused operand may write a message; fold_int reports failure through
  // its return value alone.
  EXPECT_EQ(all(), "");
}

TEST_F(ConstEval, WidthsFollowTheTypeSizeTable) {
  // Size and maximum are changed together so that the entry stays consistent for 4 bytes:
  // 2147483647 is 2^31 - 1. This comes before the cases because their trees are built in the
  // initialiser below.
  type_size_table[TS_INT].ts_size = 4;
  type_size_table[TS_INT].ts_max = 2147483647;
  struct Case {
    const char *what;
    tree_node *t;
    int64_t value;
  } cases[] = {
      {"32767 + 1 with a 32-bit int", bin(OP_ADD, k(32767), k(1)), 32768},
      {"-1 < 0u with a 32-bit int", bin(OP_LT, k(-1), k(0, UINT)), 0},
      {"~0u with a 32-bit int", un(OP_COMPL, k(0, UINT)), 4294967295LL},
      {"sizeof(int) * 2", bin(OP_MUL, size_of(TINT), k(2)), 8},
      {"-1L < 0u: long no longer holds every unsigned int", bin(OP_LT, k(-1, TLONG), k(0, UINT)),
       1},
  };
  for (const Case &c : cases) {
    int64_t v = 0;
    EXPECT_TRUE(fold_int(c.t, &v)) << c.what;
    EXPECT_EQ(v, c.value) << c.what;
    tree_free(c.t);
  }
  // With long as wide as int, -1L < 0u compares unsigned.
  type_size_table[TS_LONG].ts_size = 4;
  tree_node *t = bin(OP_LT, k(-1, TLONG), k(0, UINT));
  // A comparison yields 0 or 1, so starting from 7 shows that fold_int really stored a result.
  int64_t v = 7;
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, 1) << "long is still the larger code: signed comparison";
  tree_free(t);
}

TEST_F(ConstEval, LongLongAndTheMostNegativeQuotient) {
  opt_long_long = true;
  // The true quotient, 2^63, does not fit in 64 bits, and INT64_MIN / -1 is undefined in C++ on
  // the host. The evaluator must get the wrapped result, INT64_MIN again, without doing that
  // division.
  tree_node *t = bin(OP_DIV, k(INT64_MIN, LLONG), k(-1, LLONG));
  int64_t v = 0;
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, INT64_MIN);
  tree_free(t);
  // The int operand 4 is widened to long long. The product, 2^32 * 4 = 2^34, would be lost if the
  // result were cut to 32 bits.
  t = bin(OP_MUL, k(0x100000000LL, LLONG), k(4));
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, 0x400000000LL);
  tree_free(t);
}

TEST_F(ConstEval, DivideByZero) {
  tree_node *t = bin(OP_DIV, k(10), k(0));
  int64_t v = 0;
  // Division by zero does not make the fold fail: it reports 743 once and gives the left operand,
  // here 10, as the value.
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, 10);
  EXPECT_EQ(count(743), 1u);
  tree_free(t);
}

TEST_F(ConstEval, EnumeratorsAddressesAndOtherIdentifiers) {
  type_record et = basic(TENUM);
  symbol *A = sym_declare(sym_lookup("A"), ENMEM, &et, nullptr);
  // An enumerator folds to its sy_value, so the tree gives 2 * 3 + 1 = 7.
  A->sy_value = 2;
  tree_node *t = bin(OP_ADD, bin(OP_MUL, ident(A), k(3)), k(1));
  int64_t v = 0;
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, 7);
  tree_free(t);
  // The address of a symbol placed at a fixed address.
  symbol *isr = declare("isr", EXTERN, function_returning(basic(TVOID), {basic(TVOID)}));
  // The flag and sy_pragma are set by hand here. With both in place, the address of isr folds to
  // the number in sy_pragma.
  isr->sy_flags |= NOWARN;
  isr->sy_pragma = 0x1234;
  t = un(OP_ADDR, ident(isr));
  EXPECT_TRUE(fold_int(t, &v));
  EXPECT_EQ(v, 0x1234);
  tree_free(t);
  // A const variable passes the constant test but has no value here.
  symbol *c = declare("c", EXTERN, basic(TINT, QUAL_CONST));
  t = ident(c);
  // is_const and fold_int answer different questions, so passing the first does not promise a
  // value from the second.
  EXPECT_TRUE(is_const(t));
  EXPECT_FALSE(fold_int(t, &v));
  tree_free(t);
}

TEST_F(ConstEval, ConstantExpressionTest) {
  symbol *st = declare("st", STATIC, basic(TINT));
  symbol *ex = declare("ex", EXTERN, basic(TINT));
  // The automatic variables are declared in an inner scope, while st and ex stay at the outer
  // level.
  scope_enter();
  symbol *au = declare("au", AUTO, basic(TINT));
  au->sy_flags |= USED;
  symbol *cp = declare("cp", AUTO, pointer_to(basic(TINT, QUAL_CONST)));
  cp->sy_flags |= USED;
  // What counts is whether the value is fixed before the program runs. An address of static or
  // extern storage is, also with an offset, and & cancels a * below it, but * applied to & reads
  // the variable. sizeof accepts an automatic operand because it does not use its value.
  // Assignment, comma and call are refused even where the operands are constants. A floating
  // constant passes here although fold_int refuses it.
  struct Case {
    const char *what;
    tree_node *t;
    bool constant;
  } cases[] = {
      {"an absent tree", nullptr, true},
      {"&static", un(OP_ADDR, ident(st)), true},
      {"&extern + 1", bin(OP_ADD, un(OP_ADDR, ident(ex)), k(1)), true},
      {"&auto", un(OP_ADDR, ident(au)), false},
      {"*&static is the value of a variable", un(OP_INDIR, un(OP_ADDR, ident(st))), false},
      {"&*(&static + 1)", un(OP_ADDR, un(OP_INDIR, bin(OP_ADD, un(OP_ADDR, ident(st)), k(1)))),
       true},
      {"*pointer", un(OP_INDIR, ident(cp)), false},
      {"a pointer to const is no constant", ident(cp), false},
      {"sizeof auto", un(OP_SIZEOF, ident(au)), true},
      {"1 + 2", bin(OP_ADD, k(1), k(2)), true},
      {"1 + auto", bin(OP_ADD, k(1), ident(au)), false},
      {"auto = 1", bin(OP_ASSIGN, ident(au), k(1)), false},
      {"1, 2", bin(OP_SEQ, k(1), k(2)), false},
      {"a call", bin(OP_CALL, ident(ex), node_new(OP_NOARGS)), false},
      {"(long)3", cast(TLONG, k(3)), true},
      {"a floating constant", node_new(OP_FCONST), true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_const(c.t), c.constant) << c.what;
    // The first case hands a null tree to tree_free as well.
    tree_free(c.t);
  }
  // The trees hold plain pointers to au and cp, so they are tested and freed while the scope is
  // still open.
  scope_leave();
}

TEST_F(ConstEval, ZeroConstants) {
  type_record ptr = pointer_to(basic(TCHAR));
  // Built by hand because cast takes only a basic type code and cannot name a pointer type.
  tree_node *to_ptr = node_new(OP_CONV);
  to_ptr->tn_left = k(0);
  to_ptr->tn_right = type_leaf(&ptr);
  to_ptr->tn_type = ptr;
  // The test looks at the form and not just at the value. Integer conversions are looked through,
  // also when nested, but a conversion to a pointer or a sum such as 0 + 0 is no zero constant.
  // 256 as unsigned char counts because it narrows to 0.
  struct Case {
    const char *what;
    tree_node *t;
    bool zero;
  } cases[] = {
      {"0", k(0), true},
      {"0L", k(0, TLONG), true},
      {"(char)0", cast(TCHAR, k(0)), true},
      {"(long)(int)0", cast(TLONG, cast(TINT, k(0))), true},
      {"256 retyped as unsigned char", retyped(256, UCHAR), true},
      {"1", k(1), false},
      {"(char *)0", to_ptr, false},
      {"0 + 0", bin(OP_ADD, k(0), k(0)), false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_zero_const(c.t), c.zero) << c.what;
    tree_free(c.t);
  }
}

}  // namespace
