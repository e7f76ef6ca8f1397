// Expressions: building with folding, the later fold, comparison and copy,
// float24 and the rotated-immediate coding, and the arithmetic edge cases
// (wrapping, shift counts, division by zero).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fixture.h"
#include "stringcache.h"

namespace {

// Names entered through sym have no value, so expressions on them stay relocatable unless a test
// defines the symbol. Asking for the same name again gives the same symbol, which lets tests
// compare pointers.
class Expr : public AsmCoreTest {
 protected:
  AsmExpr sym(const char *name, int64_t offs = 0) {
    return expr_symbolRef(enter_symbol(name, 0), offs);
  }
};

// One operator applied to two constants, with the value expected in v_offs, where a constant
// expression holds its number.
struct BinaryCase {
  int op;
  int64_t left, right, result;
};

TEST_F(Expr, ConstantOperandsFoldAtOnce) {
  // The arithmetic is that of signed 64-bit values that wrap. Shift counts are taken modulo 64, so
  // 256 >> 72 is 256 >> 8 = 1. The rows give no message, not even INT64_MIN % -1, whose remainder
  // is plainly 0.
  const BinaryCase cases[] = {
      {EXPR_OP_PLUS, 2, 3, 5},
      {EXPR_OP_PLUS, INT64_MAX, 1, INT64_MIN},  // wraps modulo 2^64
      {EXPR_OP_MINUS, 5, 5, 0},
      {EXPR_OP_MINUS, INT64_MIN, 1, INT64_MAX},
      {EXPR_OP_MUL, 6, 7, 42},
      {EXPR_OP_MUL, INT64_MAX, 2, -2},
      {EXPR_OP_DIV, 7, 2, 3},
      {EXPR_OP_DIV, -7, 2, -3},  // truncated toward zero
      {EXPR_OP_MOD, 7, 3, 1},
      {EXPR_OP_MOD, -7, 3, -1},  // sign of the dividend
      {EXPR_OP_MOD, INT64_MIN, -1, 0},
      {EXPR_OP_AND, 0xF0F, 0x0FF, 0x00F},
      {EXPR_OP_OR, 0xF00, 0x00F, 0xF0F},
      {EXPR_OP_XOR, 0xFF, 0x0F, 0xF0},
      {EXPR_OP_SHL, 1, 4, 16},
      {EXPR_OP_SHL, 1, 64, 1},  // count modulo 64
      {EXPR_OP_SHL, 1, 65, 2},
      {EXPR_OP_SHL, 1, 63, INT64_MIN},
      {EXPR_OP_SHR, -16, 2, -4},  // keeps the sign
      {EXPR_OP_SHR, 256, 72, 1},
      {EXPR_OP_ASHR, -1, 63, -1},
      {EXPR_OP_EQ, 3, 3, 1},
      {EXPR_OP_EQ, 3, 4, 0},
      {EXPR_OP_NE, 3, 4, 1},
      {EXPR_OP_GT, 3, 2, 1},
      {EXPR_OP_GT, -1, 2, 0},  // signed
      {EXPR_OP_GE, 2, 2, 1},
      {EXPR_OP_LT, -1, 1, 1},
      {EXPR_OP_LE, 2, 1, 0},
      {EXPR_OP_ROR, 9, 3, 9},  // no meaning: the left operand stays
      {EXPR_OP_ROL, 9, 3, 9},
  };
  for (const BinaryCase &c : cases) {
    AsmExpr l = expr_const(c.left);
    // The result replaces the left operand, so l has to be made anew for each row.
    expr_binary(c.op, l, expr_const(c.right));
    EXPECT_TRUE(expr_isConst(l)) << "op " << c.op;
    EXPECT_EQ(c.result, l.v_offs) << "op " << c.op << " " << c.left << ", " << c.right;
  }
  EXPECT_EQ("", all());
}

struct DivisionFault {
  int op;
  int64_t left, right, result;
  int message;
};

TEST_F(Expr, DivisionFaultsGiveAValueAndAnError) {
  // A zero divisor gives 0 and message 3041. INT64_MIN / -1 would be 2^63, which does not fit, so
  // it keeps the dividend and gives 3042. Going on with a value lets the caller continue after the
  // error.
  const DivisionFault cases[] = {
      {EXPR_OP_DIV, 5, 0, 0, 3041},
      {EXPR_OP_MOD, 5, 0, 0, 3041},
      {EXPR_OP_DIV, INT64_MIN, -1, INT64_MIN, 3042},
  };
  for (const DivisionFault &c : cases) {
    // Messages add up during a test, so they are cleared here for the count of one to belong to
    // this row.
    clear();
    AsmExpr l = expr_const(c.left);
    expr_binary(c.op, l, expr_const(c.right));
    EXPECT_EQ(c.result, l.v_offs);
    EXPECT_EQ(1u, messages(c.message)) << all();
  }
  // The same faults met when a tree is folded later.
  clear();
  // Built by hand, because expr_binary would fold two constants at once and the path through
  // expr_fold would not be reached.
  AsmExpr node;
  node.v_rtype = EXPR_DIV;
  node.v_left = expr_new(expr_const(9));
  node.v_right = expr_new(expr_const(0));
  expr_fold(node);
  EXPECT_TRUE(expr_isConst(node));
  EXPECT_EQ(0, node.v_offs);
  EXPECT_EQ(1u, messages(3041));
}

struct UnaryCase {
  int op;
  int64_t operand, result;
};

TEST_F(Expr, UnaryOperatorsOnConstants) {
  // FLOAT24 drops the low 8 bits of a 32-bit float after rounding: 0x3F800080 plus 0x80 is
  // 0x3F800100, which leaves 0x3F8001. NORMALIZE32 turns 0x00400000, whose exponent bits are all
  // 0, into 0 and leaves 1.0 as it is. INT64_MIN has no positive counterpart in 64 bits, so both
  // negation and ABS give it back unchanged.
  const UnaryCase cases[] = {
      {EXPR_UOP_MINUS, 5, -5},
      {EXPR_UOP_MINUS, INT64_MIN, INT64_MIN},
      {EXPR_UOP_PLUS, 7, 7},
      {EXPR_UOP_NOT, 0, -1},
      {EXPR_UOP_LOW, 0x1234, 0x34},
      {EXPR_UOP_HIGH, 0x1234, 0x12},
      {EXPR_UOP_HIGHWORD, 0x12345678, 0x1234},
      {EXPR_UOP_FLOAT24, 0x3F800000, 0x3F8000},  // 1.0
      {EXPR_UOP_FLOAT24, 0xC0200000, 0xC02000},  // -2.5
      {EXPR_UOP_FLOAT24, 0x3FFFFFC0, 0x400000},  // the rounding carries into the exponent
      {EXPR_UOP_FLOAT24, 0x7FFFFFFF, 0x7FFFFF},  // and past the largest exponent
      {EXPR_UOP_FLOAT24, 0x0000007F, 0},         // bits 7 to 30 all 0
      {EXPR_UOP_FLOAT24, 0x8000007F, 0},         // the sign goes too
      {EXPR_UOP_FLOAT24, 0x3F800080, 0x3F8001},  // rounded half up at bit 8
      {EXPR_UOP_NORMALIZE32, 0x00400000, 0},
      {EXPR_UOP_NORMALIZE32, 0x3F800000, 0x3F800000},
      {EXPR_UOP_ABS, -5, 5},
      {EXPR_UOP_ABS, INT64_MIN, INT64_MIN},
  };
  for (const UnaryCase &c : cases) {
    AsmExpr v = expr_const(c.operand);
    expr_unary(c.op, v);
    EXPECT_TRUE(expr_isConst(v));
    EXPECT_EQ(c.result, v.v_offs) << "op " << c.op << " of 0x" << std::hex << c.operand;
  }
  EXPECT_EQ("", all());
}

TEST_F(Expr, UnaryOperatorsOnSymbolsBuildNodes) {
  const struct {
    int op;
    uint8_t kind;
  } cases[] = {{EXPR_UOP_MINUS, EXPR_NEG},
               {EXPR_UOP_NOT, EXPR_NOT},
               {EXPR_UOP_LOW, EXPR_LOW},
               {EXPR_UOP_HIGH, EXPR_HIGH},
               {EXPR_UOP_ABS, EXPR_ABS}};
  for (const auto &c : cases) {
    AsmExpr v = sym("x", 4);
    expr_unary(c.op, v);
    EXPECT_EQ(c.kind, v.v_rtype);
    // The offset moves down with the operand and the new top node starts at 0. If it stayed on
    // both levels, the 4 of -(x + 4) would count twice.
    EXPECT_EQ(0, v.v_offs);
    ASSERT_NE(nullptr, v.v_left);
    EXPECT_EQ(EXPR_SYMBOL, v.v_left->v_rtype);
    EXPECT_EQ(4, v.v_left->v_offs);
  }
  // highword shifts right by 16 without a mask.
  AsmExpr hw = sym("x");
  expr_unary(EXPR_UOP_HIGHWORD, hw);
  EXPECT_EQ(EXPR_SHR, hw.v_rtype);
  ASSERT_NE(nullptr, hw.v_right);
  EXPECT_TRUE(expr_isConst(*hw.v_right));
  EXPECT_EQ(16, hw.v_right->v_offs);
  EXPECT_EQ(EXPR_SYMBOL, hw.v_left->v_rtype);
  // seg adds 0x80 to the kind and drops the offset.
  AsmExpr s = sym("x", 3);
  expr_unary(EXPR_UOP_SEG, s);
  EXPECT_EQ(EXPR_SEG_SYMBOL, s.v_rtype);
  EXPECT_EQ(0, s.v_offs);
  AsmExpr p = expr_psectRel(enter_symbol("text", SYM_PSECT), 8);
  expr_unary(EXPR_UOP_SEG, p);
  EXPECT_EQ(EXPR_SEG_PSECT, p.v_rtype);
  EXPECT_EQ("", all());
}

TEST_F(Expr, Float24AndNormalize32NeedConstants) {
  // Both operators work on the bits of a known value, which a symbol cannot give yet, so each has
  // its own error for that case.
  const struct {
    int op;
    int message;
  } cases[] = {{EXPR_UOP_FLOAT24, 786}, {EXPR_UOP_NORMALIZE32, 1494}};
  for (const auto &c : cases) {
    clear();
    AsmExpr v = sym("x", 2);
    expr_unary(c.op, v);
    EXPECT_EQ(1u, messages(c.message)) << all();
    // The operand became the operand of a node that keeps its kind.
    EXPECT_EQ(EXPR_SYMBOL, v.v_rtype);
    EXPECT_EQ(0, v.v_offs);
    ASSERT_NE(nullptr, v.v_left);
    EXPECT_EQ(2, v.v_left->v_offs);
  }
}

// Offsets merge as long as one side is a constant, whichever side it is. Equal references cancel
// under minus, and a sum of two symbols needs a tree with both of them as operands.
TEST_F(Expr, PlusAndMinusRules) {
  AsmSymbol *x = enter_symbol("x", 0);
  AsmExpr a = expr_const(1);
  expr_binary(EXPR_OP_PLUS, a, expr_symbolRef(x));  // 1 + x
  EXPECT_EQ(EXPR_SYMBOL, a.v_rtype);
  EXPECT_EQ(x, a.v_sym);
  EXPECT_EQ(1, a.v_offs);

  AsmExpr b = expr_symbolRef(x, 3);
  expr_binary(EXPR_OP_MINUS, b, expr_const(1));  // (x + 3) - 1
  EXPECT_EQ(EXPR_SYMBOL, b.v_rtype);
  EXPECT_EQ(2, b.v_offs);

  AsmExpr c = expr_symbolRef(x);
  // This cancels although x has no value yet, since both sides are the same reference with the
  // same offset.
  expr_binary(EXPR_OP_MINUS, c, expr_symbolRef(x));  // x - x
  EXPECT_TRUE(expr_isConst(c));
  EXPECT_EQ(0, c.v_offs);

  AsmExpr d = sym("x");
  expr_binary(EXPR_OP_PLUS, d, sym("y"));  // x + y
  EXPECT_EQ(EXPR_ADD, d.v_rtype);
  EXPECT_EQ(0, d.v_offs);
  EXPECT_EQ(x, d.v_left->v_sym);
  EXPECT_EQ(find_symbol("y"), d.v_right->v_sym);

  // Constant plus anything is that thing with a larger offset; access bits
  // of both sides are kept.
  AsmExpr e = expr_const(5);
  AsmExpr f = sym("x", 2);
  // The bit is set on the right operand, so finding it in e shows that the merge takes access bits
  // from there too. The offsets add up to 5 + 2 = 7.
  f.v_access = 1;
  expr_binary(EXPR_OP_PLUS, e, f);
  EXPECT_EQ(7, e.v_offs);
  EXPECT_EQ(1, e.v_access);
  EXPECT_EQ("", all());
}

// The labels lie 6 bytes apart in one psect, yet the difference is not worked out as 6: the
// subtraction and its symbol operands survive folding.
TEST_F(Expr, LabelDifferenceStaysForTheLinker) {
  AsmSymbol *text = psect("text");
  AsmSymbol *a = label(text, "a", 4);
  AsmSymbol *b = label(text, "b", 10);
  AsmExpr d = expr_symbolRef(b);
  expr_binary(EXPR_OP_MINUS, d, expr_symbolRef(a));
  EXPECT_EQ(EXPR_SUB, d.v_rtype);
  // Folded twice because a fold replaces symbols one level at a time, so a second call could go
  // further than the first.
  expr_fold(d);
  expr_fold(d);
  EXPECT_EQ(EXPR_SUB, d.v_rtype);
  EXPECT_EQ(EXPR_SYMBOL, d.v_left->v_rtype);
}

// A comparison needs two constants. With x on the left, message 846 is given and no truth value is
// made, while 3 > 2 further down folds to 1.
TEST_F(Expr, ComparisonOfRelocatableValuesIsAnError) {
  AsmExpr v = sym("x");
  expr_binary(EXPR_OP_GT, v, expr_const(2));
  EXPECT_EQ(1u, messages(846)) << all();
  EXPECT_EQ(EXPR_SYMBOL, v.v_rtype);  // keeps its kind, with both operand copies
  ASSERT_NE(nullptr, v.v_left);
  ASSERT_NE(nullptr, v.v_right);
  EXPECT_EQ(2, v.v_right->v_offs);
  EXPECT_EQ(0, v.v_offs);

  AsmExpr w = expr_const(3);
  expr_binary(EXPR_OP_GT, w, expr_const(2));
  EXPECT_EQ(1, w.v_offs);
}

TEST_F(Expr, FoldOfUnaryNodes) {
  // nodeOffset is the offset of the unary node itself, which the fold adds to the operator's
  // result: the high byte of 0x1234 is 0x12, and 1 more makes 0x13.
  struct Case {
    uint8_t kind;
    int64_t operand, nodeOffset, result;
  };
  // An ARM8R code is an 8-bit value with, in the 4 bits above it, half the count of a right
  // rotation in 32 bits. 0x100 is 1 rotated right by 24, so the code is 12 and 0x01: 0xC01. 0x3FC
  // is 0xFF rotated by 30, giving 0xFFF. 0x101 spans nine bits and cannot be coded. 0x1FE00 is
  // 0xFF shifted by an odd 9, so the coder gives -1, and the offset 5 makes that 4.
  const Case cases[] = {
      {EXPR_LOW, 0x1234, 0, 0x34},
      {EXPR_HIGH, 0x1234, 1, 0x13},
      {EXPR_NOT, 0, 0, -1},
      {EXPR_NEG, 5, 0, -5},
      {EXPR_ABS, -9, 0, 9},
      {EXPR_ARM8R, 0x100, 0, 0xC01},
      {EXPR_ARM8R, 0x200, 0, 0xC02},
      {EXPR_ARM8R, 0x3FC, 0, 0xFFF},
      {EXPR_ARM8R, 0xFF, 0, 0xFF},
      {EXPR_ARM8R, 0x101, 0, -1},   // odd and too large
      {EXPR_ARM8R, 0x1FE00, 5, 4},  // not codable: the node holds its offset minus 1
      {EXPR_ARM8R, 0x30000, 0, 0x803},
  };
  for (const Case &c : cases) {
    AsmExpr node;
    node.v_rtype = c.kind;
    node.v_offs = c.nodeOffset;
    node.v_left = expr_new(expr_const(c.operand));
    expr_fold(node);
    EXPECT_TRUE(expr_isConst(node)) << int(c.kind);
    EXPECT_EQ(c.result, node.v_offs) << "kind " << int(c.kind) << " of 0x" << std::hex << c.operand;
  }
  // Called directly, the coder gives the same codes as the fold of a node with offset 0.
  EXPECT_EQ(0xC01, expr_arm8r(0x100));
  EXPECT_EQ(-1, expr_arm8r(0x101));
}

TEST_F(Expr, FoldSubstitutesSymbolsOneLevel) {
  AsmSymbol *k = enter_symbol("k", 0);
  AsmSymbol *j = enter_symbol("j", 0);
  // A value is used for substitution once the symbol is no longer marked undefined, so the flag is
  // cleared along with setting s_value.
  k->s_flags &= ~SYM_UNDEFINED;
  k->s_value = expr_symbolRef(j, 3);
  j->s_flags &= ~SYM_UNDEFINED;
  j->s_value = expr_const(10);

  AsmExpr v = expr_symbolRef(k, 1);
  // k stands for j + 3, so k + 1 becomes j + 4. The next fold puts in j = 10 and gives 14. Callers
  // that want a final number may have to fold more than once.
  expr_fold(v);  // k's value, one level
  EXPECT_EQ(EXPR_SYMBOL, v.v_rtype);
  EXPECT_EQ(j, v.v_sym);
  EXPECT_EQ(4, v.v_offs);
  expr_fold(v);
  EXPECT_TRUE(expr_isConst(v));
  EXPECT_EQ(14, v.v_offs);

  // Labels, undefined symbols and self-references stay references.
  AsmSymbol *lab = label(psect("text"), "lab", 2);
  AsmExpr l = expr_symbolRef(lab);
  expr_fold(l);
  EXPECT_EQ(EXPR_SYMBOL, l.v_rtype);
  AsmExpr u = sym("undefined_one");
  expr_fold(u);
  EXPECT_EQ(EXPR_SYMBOL, u.v_rtype);
}

// The test is on the symbol table: a name that was merely mentioned counts as defined, while a
// psect or an unknown name leaves the node as it is for a later fold. __MORVEN__ counts without
// being entered here.
TEST_F(Expr, DefinedFolds) {
  enter_symbol("seen", 0);  // only referenced so far: counts
  enter_symbol("aPsect", SYM_PSECT);
  const struct {
    const char *name;
    bool folds;
  } cases[] = {{"seen", true}, {"__MORVEN__", true}, {"aPsect", false}, {"never", false}};
  for (const auto &c : cases) {
    AsmExpr d;
    d.v_rtype = EXPR_DEFINED;
    d.v_str = cache_string(c.name);
    d.v_offs = 7;
    d.v_access = 1;
    expr_fold(d);
    if (c.folds) {
      EXPECT_TRUE(expr_isConst(d)) << c.name;
      EXPECT_EQ(1, d.v_offs) << c.name;  // its own offset is dropped
      EXPECT_EQ(1, d.v_access);
    } else {
      EXPECT_EQ(EXPR_DEFINED, d.v_rtype) << c.name;
    }
  }
}

TEST_F(Expr, Comparison) {
  AsmSymbol *text = psect("text");
  AsmExpr x1 = sym("x", 2), x2 = sym("x", 2), x3 = sym("x", 3);
  EXPECT_TRUE(expr_equal(x1, x2));
  EXPECT_FALSE(expr_equal(x1, x3));

  AsmExpr p1 = expr_psectRel(text, 4), p2 = expr_psectRel(text, 4);
  EXPECT_FALSE(expr_equal(p1, p2));  // psect-relative values never compare equal
  AsmExpr t1, t2;
  t1.v_rtype = t2.v_rtype = EXPR_TLAB_FWD;
  t1.v_offs = t2.v_offs = 1;
  EXPECT_FALSE(expr_equal(t1, t2));

  AsmExpr f1, f2, n1, n2;
  f1.v_rtype = f2.v_rtype = n1.v_rtype = n2.v_rtype = EXPR_FLOAT;
  f1.v_float = f2.v_float = 1.5;
  // A NaN is unequal to itself as a number, so floats have to be compared by value and not by
  // their bytes.
  n1.v_float = n2.v_float = NAN;
  EXPECT_TRUE(expr_equal(f1, f2));
  EXPECT_FALSE(expr_equal(n1, n2));

  AsmExpr s1, s2;
  s1.v_rtype = s2.v_rtype = EXPR_STRING;
  s1.v_str = cache_string("abc");
  s2.v_str = cache_string("abc");
  EXPECT_TRUE(expr_equal(s1, s2));

  // Trees compare operand by operand; comparing leaves both folded.
  AsmExpr a = sym("x"), b = sym("x");
  expr_binary(EXPR_OP_PLUS, a, sym("y"));
  expr_binary(EXPR_OP_PLUS, b, sym("y"));
  EXPECT_TRUE(expr_equal(a, b));
  AsmExpr c = sym("x");
  expr_binary(EXPR_OP_PLUS, c, sym("z"));
  EXPECT_FALSE(expr_equal(a, c));

  AsmExpr sum, five = expr_const(5);
  sum.v_rtype = EXPR_ADD;
  sum.v_left = expr_new(expr_const(2));
  sum.v_right = expr_new(expr_const(3));
  // expr_equal folds its arguments in place: sum comes in as a tree for 2 + 3 and is the constant
  // 5 afterwards. An expression passed to it may therefore change its form.
  EXPECT_TRUE(expr_equal(sum, five));
  EXPECT_TRUE(expr_isConst(sum));
}

// Operand nodes must be new at every level of the tree, so that a later change or fold of the copy
// cannot reach the source. Symbols are shared because references are compared by their symbol
// pointer.
TEST_F(Expr, CopyIsDeep) {
  AsmExpr src = sym("x");
  expr_binary(EXPR_OP_PLUS, src, sym("y"));
  expr_unary(EXPR_UOP_LOW, src);
  AsmExpr dst;
  copyexpr(dst, src);
  ASSERT_EQ(EXPR_LOW, dst.v_rtype);
  ASSERT_NE(src.v_left, dst.v_left);
  EXPECT_NE(src.v_left->v_left, dst.v_left->v_left);
  EXPECT_EQ(src.v_left->v_left->v_sym, dst.v_left->v_left->v_sym);  // symbols stay shared
  // Changes a node two levels down in the copy. The source would show 99 as well if that node were
  // shared.
  dst.v_left->v_right->v_offs = 99;
  EXPECT_EQ(0, src.v_left->v_right->v_offs);
  EXPECT_TRUE(expr_equal(src, src));

  AsmExpr odd;
  // A kind that copyexpr does not know gives message 787, and its text names the number.
  odd.v_rtype = 99;
  AsmExpr out;
  copyexpr(out, odd);
  EXPECT_EQ(1u, messages(787)) << all();
  EXPECT_NE(std::string::npos, all().find("99"));
}

}  // namespace
