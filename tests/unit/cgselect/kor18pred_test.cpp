// The KOR18 machine predicates: constants and single bits at the widths of
// the options, conversions, pointer kinds by their pointer flags, pointer
// assignments, symbols, banks and bit fields, and the access-bank and
// operand-size hooks beside them.
#include "select_fixture.h"

#include "cg_point.h"
#include "cg_pred.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

class Kor18Pred : public SelectTest {
 protected:
  static bool holds(uint32_t predicate, CgNode *n) { return mach_evalPredicate(predicate, n); }
  static CgNode *konst(int64_t v, CgType *t) { return num(v, t); }
  static CgType *ptrTo(CgType *t) { return typeDerive(t, T_PTR); }
  // a pointer value of `size` bytes whose point holds the flags given
  static CgNode *pointer(uint32_t size, std::initializer_list<uint32_t> flags) {
    CgType *t = ptrTo(cg_types.t_uchar);
    CgType *sized = typeNew(T_PTR);
    *sized = *t;
    sized->t_size = size;
    CgNode *n = nodeNew();
    n->t_op = ID;
    n->t_type = sized;
    n->t_point = pointNew();
    for (uint32_t f : flags) pf_set(n->t_point, f);
    return n;
  }
  static uint32_t bank0(void) { return cg_ptrflags.firstBank; }
};

TEST_F(Kor18Pred, ConstantsAndSingleBits) {
  CgType *b = cg_types.t_uchar, *i = cg_types.t_int, *ll = cg_types.t_ullong;
  const struct {
    uint32_t predicate;
    int64_t value;
    CgType *type;
    bool longLong;
    bool holds;
  } cases[] = {
      {KP_ONEBIT, 0x80000000, i, false, true},
      {KP_ONEBIT, INT64_MIN, ll, true, true},
      {KP_ONEBIT, 0x100000000, ll, false, false},  // above the 32-bit width
      {KP_ONEBIT, 0, b, false, false},
      {KP_ONEBIT_24, -0x80000000LL, i, false, true},
      {KP_ONEBIT_24, -0x80000000LL, i, true, false},
      {KP_ONEBIT_56, INT64_MIN, ll, true, true},
      {KP_ONEBIT_56, INT64_MIN, ll, false, false},
      {KP_ONEBIT_8, 0x400, i, false, true},
      {KP_ONEBIT_8, 0x40, i, false, false},
      {KP_TWOBIT, 0x11, b, false, true},
      {KP_TWOBIT, 0x10, b, false, false},
      {KP_ONEBITCOMP, static_cast<int64_t>(0xFFFFFFFFFFFFFFFEull), ll, true, true},
      {KP_ONEBITCOMP, 0, ll, true, false},
      {KP_ONEBITCOMP, 0xFFEF, i, false, true},  // the complement 0x0010 within two bytes
      {KP_ONEBITCOMP_8, 0xFBFF, i, false, true},
      {KP_ONEBYTESET_0, 0x100, ll, true, false},
      {KP_ONEBYTESET_1, 0x1200, i, false, true},
      {KP_ONEBYTESET_0, 0x1FF, b, false, true},  // only the node's width counts
      {KP_MINUS_ONE, 0xFF, b, false, true},
      {KP_MINUS_ONE, 0x1FF, b, false, true},
      {KP_MINUS_ONE, 0xFF, i, false, false},
      {KP_MINUSONE, -1, i, false, true},
      {KP_MINUSONE, 0xFFFF, i, false, false},
      {KP_POWER_OF_TWO, 0, i, false, false},
      {KP_POWER_OF_TWO, -1, i, false, false},
      {KP_POWER_OF_TWO, static_cast<int64_t>(0x8000000000000001ull), ll, true, false},
      {KP_POWER_OF_TWO, INT64_MIN, ll, true, true},
      {KP_ONE_LESS_POWER_OF_TWO, 7, b, false, true},
      {KP_ONE_LESS_POWER_OF_TWO, 0, b, false, true},
      {KP_ONE_LESS_POWER_OF_TWO, 6, b, false, false},
      {KP_SMALLNEG, -256, i, false, true},
      {KP_SMALLNEG, -257, i, false, false},
      {KP_SMALLCONST, 255, i, false, true},
      {KP_SMALLCONST, 256, i, false, false},
      {KP_SMALLCONST, -1, i, false, false},
      {KP_WORDCONST, 0, i, false, false},
      {KP_WORDCONST, 0xFFFF, i, false, true},
      {KP_SECONDBYTE, 0x1200, i, false, true},
      {KP_SECONDBYTE, 0x1201, i, false, false},
      {KP_LOWFF, 0x12FF, i, false, true},
      {KP_EVENCONST, 6, b, false, true},
      {KP_POSITIVE, -1, i, false, false},
      {KP_ONETWENTYEIGHT, 128, i, false, true},
      {KP_EIGHT, 8, b, false, true},
      {KP_ISZERO, 0, i, false, true},
      {KP_ISZERO, 1, i, false, false},
  };
  for (const auto &c : cases) {
    cg_run.llMode = c.longLong ? 1 : 0;
    EXPECT_EQ(c.holds, holds(c.predicate, konst(c.value, c.type)))
        << cg_predicateName(c.predicate) << " of " << c.value << (c.longLong ? " with" : " without")
        << " long long";
  }
  cg_run.llMode = 0;
}

TEST_F(Kor18Pred, FloatingZero) {
  auto floating = [](uint32_t size) {
    CgType *t = typeNew(T_BASIC);
    t->t_size = size;
    t->t_arith = ARITH_FLOAT;
    t->t_name = "float";
    return t;
  };
  CgType *f4 = floating(4), *f3 = floating(3);
  auto fconst = [](double v, CgType *t) {
    CgNode *n = nodeNew();
    n->t_op = FCONST;
    n->t_type = t;
    n->t_fval = v;
    return n;
  };
  EXPECT_TRUE(holds(KP_ISZERO, fconst(1e-40, f4)));  // subnormal in single precision
  EXPECT_FALSE(holds(KP_ISZERO, fconst(1.0, f4)));
  EXPECT_FALSE(holds(KP_ISZERO, fconst(1e-40, f3)));  // only exact zero at 24 bits
  EXPECT_TRUE(holds(KP_ISZERO, fconst(0.0, f3)));
  EXPECT_FALSE(holds(KP_SMALLCONST, fconst(3.0, f4)));
}

TEST_F(Kor18Pred, TypesAndConversions) {
  CgType *uc = cg_types.t_uchar, *sc = cg_types.t_char, *si = cg_types.t_int,
         *ui = typeFindBasic(2, ARITH_UNSIGNED), *sl = cg_types.t_long,
         *boolean = typeFindBasic(1, ARITH_BIT);
  auto conv = [&](CgType *to, CgType *from) {
    return op("->", id(global("_c", from)), nullptr, to);
  };
  const struct {
    uint32_t predicate;
    CgNode *node;
    bool holds;
  } cases[] = {
      {KP_SIGNBYTE, id(global("_sb", sc)), true},
      {KP_SIGNBYTE, id(x), false},
      {KP_UNSBYTE, id(x), true},
      {KP_UNSWORD, id(global("_uw", ui)), true},
      {KP_SIGNWORD, id(w), true},
      {KP_LSIGNWORD, op("+", id(w), id(w2)), true},
      {KP_LUNSBYTE, op("+", id(x), id(y)), true},
      {KP_RSIGNBYTE, op("+", id(x), id(global("_sb", sc))), true},
      {KP_WORD_OR_MORE, id(w), true},
      {KP_NOTBYTE, id(x), false},
      {KP_LBYTE, op("=", id(x), id(y)), true},
      {KP_LWORD, op("=", id(w), id(w2)), true},
      {KP_RWORD, op("=", id(w), id(w2)), true},
      {KP_SAMESIZE, op("=", id(w), id(x)), false},
      {KP_SIGNCONV, conv(si, sc), true},
      {KP_SIGNCONV, conv(si, uc), false},
      {KP_UNSCONV, conv(si, uc), true},
      {KP_UNSCONV, conv(uc, si), false},
      {KP_WORD_TO_BYTE, conv(uc, si), true},
      {KP_WORD_TO_BYTE, conv(boolean, si), false},
      // a byte keeps its bits when only its type changes, but not when it
      // becomes a _Bool (2 becomes 1)
      {KP_OK_PTR_CONV, conv(ui, si), true},
      {KP_OK_PTR_CONV, conv(uc, sc), true},
      {KP_OK_PTR_CONV, conv(boolean, uc), false},
      {KP_OK_PTR_CONV, conv(uc, boolean), true},
      {KP_OK_PTR_CONV, conv(boolean, boolean), true},
      {KP_OK_PTR_CONV, conv(uc, si), false},
      {KP_LONG_TO_WORD, conv(si, sl), true},
      {KP_SIGNWORD_TO_LONG, conv(sl, si), true},
      {KP_UNSWORD_TO_LONG, conv(sl, ui), true},
      {KP_ZFILL_BYTE_SHIFT, op("<<", id(global("_sb", sc)), num(1, uc)), true},
      {KP_ZFILL_BYTE_SHIFT, op(">>", id(global("_sb", sc)), num(1, uc)), false},
      {KP_ZFILL_BYTE_SHIFT, op(">>", id(x), num(1, uc)), true},
      {KP_SAMEID, op("=", id(x), op("+", id(x), id(y))), true},
      {KP_SAMEID, op("=", id(x), op("+", id(y), id(x))), false},
      {KP_X_EQ_CONST_OP_X, op("=", id(x), op("+", id(y), id(x))), true},
      {KP_SAME_SUBTREES, op("==", id(x), id(x)), true},
      {KP_NOT_REG_ON_LEFT, op("=", id(x), id(y)), true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.holds, holds(c.predicate, c.node)) << cg_predicateName(c.predicate);
}

TEST_F(Kor18Pred, PointerKinds) {
  const struct {
    uint32_t predicate;
    CgNode *node;
    bool holds;
  } cases[] = {
      {KP_BANK0_8_PTR, pointer(1, {bank0()}), true},
      {KP_BANK0_8_PTR, pointer(1, {bank0(), PF_NULL}), true},
      {KP_BANK0_8_PTR, pointer(1, {bank0(), PF_CODEM}), false},
      {KP_BANK0_8_PTR, pointer(2, {bank0()}), false},
      {KP_CODE_8_PTR, pointer(1, {PF_CODEM}), true},
      {KP_CODE_8_PTR, pointer(1, {PF_CODEM, PF_FAR}), false},
      {KP_CODE_8_PTR, pointer(1, {PF_CODEM, PF_ACCESS}), false},
      {KP_CODE_16_PTR, pointer(2, {PF_CODEM}), true},
      {KP_DATA_16_PTR, pointer(2, {bank0()}), true},
      {KP_DATA_16_PTR, pointer(2, {PF_CODEM}), false},
      {KP_MIXED_16_PTR, pointer(2, {PF_CODEM, PF_ANYBANK}), true},
      {KP_MIXED_16_PTR, pointer(2, {PF_CODEM}), false},
      {KP_CODE_24_PTR, pointer(3, {PF_SECCONST}), true},
      {KP_CODE_24_PTR, pointer(3, {PF_SECCONST, PF_ACCESS}), false},
      {KP_MIXED_24_PTR, pointer(3, {}), true},  // nothing known
      {KP_MIXED_24_PTR, pointer(3, {PF_NULL}), true},
      {KP_MIXED_24_PTR, pointer(3, {PF_FAR, bank0()}), true},
      {KP_MIXED_24_PTR, pointer(3, {PF_FAR}), false},
      {KP_ANY_RAM_PTR, pointer(2, {bank0()}), true},
      {KP_ANY_RAM_PTR, pointer(3, {bank0()}), false},
      {KP_FAR_PTR, pointer(3, {PF_FAR}), true},
      {KP_FAR_16_PTR, pointer(3, {PF_FAR}), false},
      {KP_FAR_24_PTR, pointer(3, {PF_FAR}), true},
      {KP_CODE_PTR, pointer(2, {PF_CODEM}), true},
      {KP_CODE_PTR, pointer(2, {PF_CODEM, bank0()}), false},
  };
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
    EXPECT_EQ(cases[k].holds, holds(cases[k].predicate, cases[k].node))
        << cg_predicateName(cases[k].predicate) << " case " << k;
  CgNode *noPoint = pointer(3, {});
  noPoint->t_point = nullptr;
  EXPECT_TRUE(holds(KP_MIXED_24_PTR, noPoint));
  EXPECT_FALSE(holds(KP_CODE_24_PTR, noPoint));
}

TEST_F(Kor18Pred, PointerAssignments) {
  CgNode *narrow = pointer(1, {bank0()}), *wide = pointer(2, {bank0()});
  CgNode *onlyNull = pointer(2, {PF_NULL});
  auto assign = [](CgNode *dst, CgNode *src) {
    CgNode *n = op("=", dst, src);
    return n;
  };
  EXPECT_FALSE(holds(KP_OK_PTR_ASSIGN, assign(narrow, wide)));
  EXPECT_FALSE(holds(KP_OK_PTR_ASSIGN_SRC_NULL, assign(pointer(1, {bank0()}), wide)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN_SRC_NULL, assign(pointer(1, {bank0()}), onlyNull)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, assign(pointer(2, {bank0()}), pointer(2, {PF_CODEM}))));
  CgNode *sizeless = pointer(2, {});
  sizeless->t_type = cg_types.t_void;
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, assign(pointer(1, {bank0()}), sizeless)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, op("+", id(x), id(y))));  // not an assignment
  // operands of one size, or the smaller beside a mixed pointer that is never null
  EXPECT_EQ(2u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(2, {PF_CODEM}))));
  EXPECT_EQ(2u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(3, {PF_CODEM, bank0()}))));
  EXPECT_EQ(0u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(3, {PF_CODEM, PF_NULL}))));
  EXPECT_TRUE(holds(KP_OK_PTR_ZOP, op("==", pointer(2, {bank0()}), pointer(2, {bank0()}))));
}

TEST_F(Kor18Pred, SymbolsAndBanks) {
  // the device's COMMON range holds the low addresses of bank 0
  EXPECT_TRUE(mach_inAccessBank(0x10));
  EXPECT_FALSE(mach_inAccessBank(0x150));
  CgSymbol *abs = global("_port", cg_types.t_uchar);
  abs->s_flags |= ABSADDR;
  abs->s_absaddr = 0x10;
  CgSymbol *far = global("_far", cg_types.t_uchar);
  far->s_flags |= ABSADDR;
  far->s_absaddr = 0x1F0;
  CgSymbol *spanning = global("_span", cg_types.t_int);
  spanning->s_flags |= ABSADDR;
  spanning->s_absaddr = 0x1FF;
  EXPECT_EQ(BANK_ACCESS, bank_ofNode(id(abs), 0, true));
  EXPECT_EQ(1, bank_ofNode(id(far), 0, true));
  EXPECT_EQ(BANK_MULTI, bank_ofNode(id(spanning), 0, true));
  EXPECT_TRUE(holds(KP_COMMON_ID, id(abs)));
  EXPECT_FALSE(holds(KP_COMMON_ID, id(far)));
  EXPECT_TRUE(holds(KP_INTRABANK_ID, id(far)));
  EXPECT_TRUE(holds(KP_TRANSBANK_ID, id(spanning)));
  EXPECT_TRUE(holds(KP_SAMEBANK, op("=", id(abs), id(far))));  // one in the access bank
  EXPECT_FALSE(holds(KP_SAMEBANK, op("=", id(spanning), id(spanning))));
  EXPECT_TRUE(holds(KP_SAMEBANK, op("=", id(far), id(far))));
  // code, and the names of the built-in functions
  CgSymbol *nop = global("___nop", typeDerive(cg_types.t_void, T_FTN));
  EXPECT_TRUE(holds(KP_NOOP, id(nop)));
  EXPECT_FALSE(holds(KP_NOOP, id(f)));
  EXPECT_TRUE(mach_isRamObject(id(x)));
  EXPECT_FALSE(mach_isRamObject(id(f)));
  CgSymbol *table = global("_table", typeAddQual(cg_types.t_uchar, 0x200000));
  EXPECT_FALSE(mach_isRamObject(id(table)));
  EXPECT_FALSE(holds(KP_ISRAM, id(table)));
  EXPECT_TRUE(holds(KP_ISRAM, id(x)));
}

TEST_F(Kor18Pred, BitFields) {
  CgSymbol *member = global("_flags", cg_types.t_uchar);
  member->s_bitwidth = 3;
  member->s_bitoff = 5;
  CgNode *field = nodeNew();
  field->t_op = BITFIELD;
  field->t_type = cg_types.t_uchar;
  field->t_bitfield = member;
  field->t_left = id(x);
  EXPECT_TRUE(holds(KP_BITF_3BIT, field));
  EXPECT_FALSE(holds(KP_BITF_4BIT, field));
  EXPECT_TRUE(holds(KP_BITF_GE_3BIT, field));
  EXPECT_FALSE(holds(KP_BITF_GE_5BIT, field));
  EXPECT_FALSE(holds(KP_ONEBITF, field));
  // the bit offset is found down the left operands
  CgNode *store = op("=", field, num(1, cg_types.t_uchar));
  EXPECT_TRUE(holds(KP_BITOFF_0 + 5, store));
  EXPECT_FALSE(holds(KP_BITOFF_0 + 4, store));
  EXPECT_FALSE(holds(KP_BITOFF_0, id(x)));  // a leaf met first
}

TEST_F(Kor18Pred, OptionsAndState) {
  cg_run.data_stack_model = STACK_COMPILED;
  EXPECT_TRUE(holds(KP_COMPILED_STACK, id(x)));
  EXPECT_FALSE(holds(KP_OPTIM_3S_OR_LLONG, id(x)));
  EXPECT_TRUE(holds(KP_OPTIM_3S_OR_LLONG, id(global("_ll", cg_types.t_llong))));
  cg_run.data_stack_model = STACK_REENTRANT;
  EXPECT_TRUE(holds(KP_OPTIM_3S_OR_LLONG, id(x)));
  EXPECT_FALSE(holds(KP_COMPILED_STACK, id(x)));
  cg_run.data_stack_model = STACK_COMPILED;
  EXPECT_TRUE(holds(KP_TBLPTR_2, id(x)));
  CgSymbol *vol = global("_v", typeAddQual(cg_types.t_uchar, QUAL_VOLATILE));
  EXPECT_TRUE(holds(KP_BYTE_VOLATILE, id(vol)));
  EXPECT_FALSE(holds(KP_NONVOLATILE, id(vol)));
  EXPECT_TRUE(holds(KP_SIDE_EFFECT, op("=", id(x), id(y))));
  EXPECT_FALSE(holds(KP_SIDE_EFFECT, op("+", id(x), id(y))));
}

}  // namespace
