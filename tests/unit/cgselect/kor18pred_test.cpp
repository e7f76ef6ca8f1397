// The KOR18 machine predicates: constants and single bits at the widths of
// the options, conversions, pointer kinds by their pointer flags, pointer
// assignments, symbols, banks and bit fields, and the access-bank and
// operand-size hooks beside them.
#include "select_fixture.h"

#include "cg_md.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

// These tests build small expression trees by hand, pass them one at a time to the predicate
// evaluator and compare the yes or no it returns with the expected answer. Most of them run
// through tables of cases, and the helpers here build the constants and pointer values those
// tables need. The verdict depends on the node and, for some predicates, also on the settings in
// cg_run, so a test has to put those in place before it evaluates. A failed expectation does not
// stop a test, so the remaining cases still report.
class Kor18Pred : public SelectTest {
 protected:
  // Takes a generated KP_ number and returns the evaluator's answer for this one node. Nothing is
  // set up here: a caller that depends on llMode or data_stack_model must assign it first.
  static bool holds(uint32_t predicate, CgNode *n) { return mach_evalPredicate(predicate, n); }
  // The value is handed on without masking it to the type, so a case can give a one-byte constant
  // more than eight bits, such as 0x1FF.
  static CgNode *konst(int64_t v, CgType *t) { return num(v, t); }
  static CgType *ptrTo(CgType *t) { return typeDerive(t, T_PTR); }
  // a pointer value of `size` bytes whose point holds the flags given
  static CgNode *pointer(uint32_t size, std::initializer_list<uint32_t> flags) {
    CgType *t = ptrTo(cg_types.t_uchar);
    // The size is changed on a copy, so the type that typeDerive() returned keeps its own size and
    // pointers of one, two and three bytes can stand side by side in one table.
    CgType *sized = typeNew(T_PTR);
    *sized = *t;
    sized->t_size = size;
    CgNode *n = nodeNew();
    // No symbol is attached to this ID node, so the type's size and the flags of the point are
    // what a case gives the predicate to go by.
    n->t_op = ID;
    n->t_type = sized;
    // Each pointer gets its own point, so flags set for one case do not show up in another. An
    // empty list still leaves a point in place, which is a different input from a null t_point.
    n->t_point = pointNew();
    for (uint32_t f : flags) pf_set(n->t_point, f);
    return n;
  }
  // The flag for the first bank is a field of cg_ptrflags and not a PF_ constant, so it is read at
  // the moment a test builds its pointers.
  static uint32_t bank0(void) { return cg_ptrflags.firstBank; }
};

// Every predicate of the build by its fixed number: the generated KP_
// constant, the number and the name the tables hold for it.  A line of
// predicates.txt renamed, swapped or renumbered fails here.
TEST(Kor18Predicates, EachHasItsFixedNumberAndName) {
  // The number written out in each row is the fixed reference. If the generated constant and the
  // name table moved together, comparing only those two would still succeed; comparing each of
  // them with the literal does not.
  const struct {
    uint32_t constant;
    uint32_t number;
    const char *name;
  } cases[] = {
      {KP_ISBYTE, 1, "ISBYTE"},
      {KP_WORD, 2, "WORD"},
      {KP_TRIWORD, 3, "TRIWORD"},
      {KP_LONG, 4, "LONG"},
      {KP_LLONG, 5, "LLONG"},
      {KP_REENT, 6, "REENT"},
      {KP_STRUCTURE, 7, "STRUCTURE"},
      {KP_ISCODE, 8, "ISCODE"},
      {KP_BIT_TYPE, 9, "BIT_TYPE"},
      {KP_ISZERO, 10, "ISZERO"},
      {KP_LONG_TO_WORD, 11, "LONG_TO_WORD"},
      {KP_LLONG_TO_WORD, 12, "LLONG_TO_WORD"},
      {KP_LLONG_TO_LONG, 13, "LLONG_TO_LONG"},
      {KP_DWORD, 14, "DWORD"},
      {KP_ISPTR, 15, "ISPTR"},
      {KP_DATA_16_PTR, 16, "DATA_16_PTR"},
      {KP_BANK0_8_PTR, 17, "BANK0_8_PTR"},
      {KP_WORD_OR_MORE, 18, "WORD_OR_MORE"},
      {KP_INLINE_FUNC, 19, "INLINE_FUNC"},
      {KP_NOOP, 20, "NOOP"},
      {KP_BREAKPOINT, 21, "BREAKPOINT"},
      {KP_DELAY, 22, "DELAY"},
      {KP_DELAYWDT, 23, "DELAYWDT"},
      {KP_DELAY3, 24, "DELAY3"},
      {KP_BYTE_VOLATILE, 25, "BYTE_VOLATILE"},
      {KP_RIGHT_ANY_RAM_PTR, 26, "RIGHT_ANY_RAM_PTR"},
      {KP_CODE_PTR, 27, "CODE_PTR"},
      {KP_OK_PTR_ASSIGN_SRC_NULL, 28, "OK_PTR_ASSIGN_SRC_NULL"},
      {KP_QWORD, 29, "QWORD"},
      {KP_STACKID, 30, "STACKID"},
      {KP_PTR_TO_PTR, 31, "PTR_TO_PTR"},
      {KP_SIGNLLONG, 32, "SIGNLLONG"},
      {KP_UNSLLONG, 33, "UNSLLONG"},
      {KP_OPTIM_3S_OR_REENT, 34, "OPTIM_3S_OR_REENT"},
      {KP_OBJ_LESSTHAN_5_BYTES, 35, "OBJ_LESSTHAN_5_BYTES"},
      {KP_UNSIGNED, 36, "UNSIGNED"},
      {KP_UNSWORD, 37, "UNSWORD"},
      {KP_UNSLONG, 38, "UNSLONG"},
      {KP_OBJ_3_BYTES_UNSIGN, 39, "OBJ_3_BYTES_UNSIGN"},
      {KP_OBJ_GREATERTHAN_4_BYTES, 40, "OBJ_GREATERTHAN_4_BYTES"},
      {KP_OPTIM_3S_OR_LLONG, 41, "OPTIM_3S_OR_LLONG"},
      {KP_NONVOLATILE, 42, "NONVOLATILE"},
      {KP_SAMEID, 43, "SAMEID"},
      {KP_OK_PTR_ASSIGN, 44, "OK_PTR_ASSIGN"},
      {KP_UNSCONV, 45, "UNSCONV"},
      {KP_VOLATILE, 46, "VOLATILE"},
      {KP_UNSWORD_TO_TRI, 47, "UNSWORD_TO_TRI"},
      {KP_OBJ_4_BYTES_UNSIGN, 48, "OBJ_4_BYTES_UNSIGN"},
      {KP_SMALLCONST, 49, "SMALLCONST"},
      {KP_OBJ_GREATERTHAN_2_BYTES, 50, "OBJ_GREATERTHAN_2_BYTES"},
      {KP_ANY_RAM_PTR, 51, "ANY_RAM_PTR"},
      {KP_SHLONG, 52, "SHLONG"},
      {KP_MIXED_24_PTR, 53, "MIXED_24_PTR"},
      {KP_TRIPTR, 54, "TRIPTR"},
      {KP_STKID_IN_RANGE, 55, "STKID_IN_RANGE"},
      {KP_REENT_CALL, 56, "REENT_CALL"},
      {KP_RETV_ON_STACK, 57, "RETV_ON_STACK"},
      {KP_REENT_VA_FUNC, 58, "REENT_VA_FUNC"},
      {KP_LBYTE, 59, "LBYTE"},
      {KP_LWORD, 60, "LWORD"},
      {KP_ONEBITF, 61, "ONEBITF"},
      {KP_SAME_SUBTREES, 62, "SAME_SUBTREES"},
      {KP_ISCOMBIT, 63, "ISCOMBIT"},
      {KP_ISQBIT, 64, "ISQBIT"},
      {KP_ISBSR1563BIT, 65, "ISBSR1563BIT"},
      {KP_OVERLAP, 66, "OVERLAP"},
      {KP_SAME_NOTBIT, 67, "SAME_NOTBIT"},
      {KP_RBYTE, 68, "RBYTE"},
      {KP_NOTFLOAT, 69, "NOTFLOAT"},
      {KP_BITOFF_0, 70, "BITOFF_0"},
      {KP_BITOFF_1, 71, "BITOFF_1"},
      {KP_BITOFF_2, 72, "BITOFF_2"},
      {KP_BITOFF_3, 73, "BITOFF_3"},
      {KP_BITOFF_4, 74, "BITOFF_4"},
      {KP_BITOFF_5, 75, "BITOFF_5"},
      {KP_BITOFF_6, 76, "BITOFF_6"},
      {KP_BITOFF_7, 77, "BITOFF_7"},
      {KP_BITF_3BIT, 78, "BITF_3BIT"},
      {KP_BITF_4BIT, 79, "BITF_4BIT"},
      {KP_BITF_5BIT, 80, "BITF_5BIT"},
      {KP_BITF_6BIT, 81, "BITF_6BIT"},
      {KP_BITF_7BIT, 82, "BITF_7BIT"},
      {KP_BITF_GE_3BIT, 83, "BITF_GE_3BIT"},
      {KP_BITF_GE_5BIT, 84, "BITF_GE_5BIT"},
      {KP_TRANSBANK_ID, 85, "TRANSBANK_ID"},
      {KP_COMMON_ID, 86, "COMMON_ID"},
      {KP_INTRABANK_ID, 87, "INTRABANK_ID"},
      {KP_COMMON_HI_ID, 88, "COMMON_HI_ID"},
      {KP_CODE_8_PTR, 89, "CODE_8_PTR"},
      {KP_CODE_16_PTR, 90, "CODE_16_PTR"},
      {KP_CODE_24_PTR, 91, "CODE_24_PTR"},
      {KP_SAMESAME, 92, "SAMESAME"},
      {KP_LISPTR, 93, "LISPTR"},
      {KP_NOTBYTE, 94, "NOTBYTE"},
      {KP_HASWREG, 95, "HASWREG"},
      {KP_NOT_REG_ON_LEFT, 96, "NOT_REG_ON_LEFT"},
      {KP_IS_BOOLEAN_BIT, 97, "IS_BOOLEAN_BIT"},
      {KP_OK_PTR_ZOP, 98, "OK_PTR_ZOP"},
      {KP_LISFLOAT, 99, "LISFLOAT"},
      {KP_LUNSIGNED, 100, "LUNSIGNED"},
      {KP_OK_PTR_COMPARE, 101, "OK_PTR_COMPARE"},
      {KP_LSIGNED, 102, "LSIGNED"},
      {KP_LONG_TO_BYTE, 103, "LONG_TO_BYTE"},
      {KP_LLONG_TO_BYTE, 104, "LLONG_TO_BYTE"},
      {KP_WORD_TO_BYTE, 105, "WORD_TO_BYTE"},
      {KP_OBJ_1_BYTES, 106, "OBJ_1_BYTES"},
      {KP_ZFILL_BYTE_SHIFT, 107, "ZFILL_BYTE_SHIFT"},
      {KP_SIGNBYTE, 108, "SIGNBYTE"},
      {KP_OBJ_2_BYTES, 109, "OBJ_2_BYTES"},
      {KP_SIGNCONV, 110, "SIGNCONV"},
      {KP_SAFE_UNSCOV_BYTE_TO_WORD, 111, "SAFE_UNSCOV_BYTE_TO_WORD"},
      {KP_NONPTR_TO_PTR, 112, "NONPTR_TO_PTR"},
      {KP_SIGNWORD, 113, "SIGNWORD"},
      {KP_PTR_TO_NONPTR, 114, "PTR_TO_NONPTR"},
      {KP_TRIPTR_TO_NONPTR, 115, "TRIPTR_TO_NONPTR"},
      {KP_TRI_TO_WORD, 116, "TRI_TO_WORD"},
      {KP_COMPILED_STACK, 117, "COMPILED_STACK"},
      {KP_OBJ_3_BYTES, 118, "OBJ_3_BYTES"},
      {KP_LONG_TO_TRI, 119, "LONG_TO_TRI"},
      {KP_LLONG_TO_TRI, 120, "LLONG_TO_TRI"},
      {KP_LONG_TO_FARPTR, 121, "LONG_TO_FARPTR"},
      {KP_LLONG_TO_FARPTR, 122, "LLONG_TO_FARPTR"},
      {KP_DOUBLE_TO_TRI, 123, "DOUBLE_TO_TRI"},
      {KP_SIGNWORD_TO_TRI, 124, "SIGNWORD_TO_TRI"},
      {KP_UNSBYTE_TO_TRI, 125, "UNSBYTE_TO_TRI"},
      {KP_SIGNBYTE_TO_TRI, 126, "SIGNBYTE_TO_TRI"},
      {KP_ISFLOAT, 127, "ISFLOAT"},
      {KP_OBJ_3_BYTES_SIGN, 128, "OBJ_3_BYTES_SIGN"},
      {KP_SIGNED, 129, "SIGNED"},
      {KP_OBJ_4_BYTES, 130, "OBJ_4_BYTES"},
      {KP_SIGNBYTE_TO_LONG, 131, "SIGNBYTE_TO_LONG"},
      {KP_SIGNWORD_TO_LONG, 132, "SIGNWORD_TO_LONG"},
      {KP_SIGNLONG, 133, "SIGNLONG"},
      {KP_TRI_TO_DOUBLE, 134, "TRI_TO_DOUBLE"},
      {KP_TRI_TO_LONG, 135, "TRI_TO_LONG"},
      {KP_UNSWORD_TO_LONG, 136, "UNSWORD_TO_LONG"},
      {KP_OBJ_8_BYTES, 137, "OBJ_8_BYTES"},
      {KP_SIGNBYTE_TO_LLONG, 138, "SIGNBYTE_TO_LLONG"},
      {KP_SIGNWORD_TO_LLONG, 139, "SIGNWORD_TO_LLONG"},
      {KP_OBJ_8_BYTES_UNSIGN, 140, "OBJ_8_BYTES_UNSIGN"},
      {KP_TRI_TO_LLONG, 141, "TRI_TO_LLONG"},
      {KP_SIGNLONG_TO_LLONG, 142, "SIGNLONG_TO_LLONG"},
      {KP_SPEED_OPTIM, 143, "SPEED_OPTIM"},
      {KP_TRI_TO_BYTE, 144, "TRI_TO_BYTE"},
      {KP_LUNSBYTE, 145, "LUNSBYTE"},
      {KP_NOT_PTR, 146, "NOT_PTR"},
      {KP_UNSBYTE, 147, "UNSBYTE"},
      {KP_LSIGNBYTE, 148, "LSIGNBYTE"},
      {KP_SECONDBYTE, 149, "SECONDBYTE"},
      {KP_THIRDBYTE, 150, "THIRDBYTE"},
      {KP_FOURTHBYTE, 151, "FOURTHBYTE"},
      {KP_EIGHTHBYTE, 152, "EIGHTHBYTE"},
      {KP_BYTE_FF, 153, "BYTE_FF"},
      {KP_BYTE_FF00, 154, "BYTE_FF00"},
      {KP_BYTE256, 155, "BYTE256"},
      {KP_BYTE65536, 156, "BYTE65536"},
      {KP_BYTE16777216, 157, "BYTE16777216"},
      {KP_WORDCONST, 158, "WORDCONST"},
      {KP_IN_REWRITE, 159, "IN_REWRITE"},
      {KP_ISDOUBLE, 160, "ISDOUBLE"},
      {KP_ISFLNEGZERO, 161, "ISFLNEGZERO"},
      {KP_TRIFLOAT, 162, "TRIFLOAT"},
      {KP_EIGHT, 163, "EIGHT"},
      {KP_FIFTEEN, 164, "FIFTEEN"},
      {KP_SIXTEEN, 165, "SIXTEEN"},
      {KP_TWENTYTHREE, 166, "TWENTYTHREE"},
      {KP_TWENTYFOUR, 167, "TWENTYFOUR"},
      {KP_THIRTYONE, 168, "THIRTYONE"},
      {KP_THIRTYTWO, 169, "THIRTYTWO"},
      {KP_SIXTYTHREE, 170, "SIXTYTHREE"},
      {KP_FORTY, 171, "FORTY"},
      {KP_FORTYEIGHT, 172, "FORTYEIGHT"},
      {KP_FIFTYFIVE, 173, "FIFTYFIVE"},
      {KP_FIFTYSIX, 174, "FIFTYSIX"},
      {KP_SIXTYFOUR, 175, "SIXTYFOUR"},
      {KP_ONETWENTYEIGHT, 176, "ONETWENTYEIGHT"},
      {KP_ONETWENTYSEVEN, 177, "ONETWENTYSEVEN"},
      {KP_TWELVE, 178, "TWELVE"},
      {KP_SEVEN, 179, "SEVEN"},
      {KP_RWORD, 180, "RWORD"},
      {KP_LEFT_NOT_PTR, 181, "LEFT_NOT_PTR"},
      {KP_LSIGNWORD, 182, "LSIGNWORD"},
      {KP_LUNSWORD, 183, "LUNSWORD"},
      {KP_LUNSTRIWORD, 184, "LUNSTRIWORD"},
      {KP_LTRIWORD, 185, "LTRIWORD"},
      {KP_LSIGNTRIWORD, 186, "LSIGNTRIWORD"},
      {KP_ISFSR, 187, "ISFSR"},
      {KP_FOUR, 188, "FOUR"},
      {KP_FIVE, 189, "FIVE"},
      {KP_SIX, 190, "SIX"},
      {KP_ONE_TO_THREE, 191, "ONE_TO_THREE"},
      {KP_PUSHSPACE_USES_W, 192, "PUSHSPACE_USES_W"},
      {KP_MIXED_16_PTR, 193, "MIXED_16_PTR"},
      {KP_OBJ_LESSTHAN_256_BYTES, 194, "OBJ_LESSTHAN_256_BYTES"},
      {KP_NULLFPTR, 195, "NULLFPTR"},
      {KP_BDIVOP, 196, "BDIVOP"},
      {KP_BMODOP, 197, "BMODOP"},
      {KP_NOT_VA_START, 198, "NOT_VA_START"},
      {KP_ABSFUNC, 199, "ABSFUNC"},
      {KP_BYTESTRUCT, 200, "BYTESTRUCT"},
      {KP_RISFLOAT, 201, "RISFLOAT"},
      {KP_SIDE_EFFECT, 202, "SIDE_EFFECT"},
      {KP_SAMESIZE, 203, "SAMESIZE"},
      {KP_IS_BOOL, 204, "IS_BOOL"},
      {KP_LISDOUBLE, 205, "LISDOUBLE"},
      {KP_HASWORDREG, 206, "HASWORDREG"},
      {KP_HASBYTEREG, 207, "HASBYTEREG"},
      {KP_OK_PTR_CONV, 208, "OK_PTR_CONV"},
      {KP_USE_SWAPF, 209, "USE_SWAPF"},
      {KP_LOWFF, 210, "LOWFF"},
      {KP_BSF_SHIFT, 211, "BSF_SHIFT"},
      {KP_ISRAM_PTR, 212, "ISRAM_PTR"},
      {KP_ISFSR_LEFT, 213, "ISFSR_LEFT"},
      {KP_OBJ_5_TO_128, 214, "OBJ_5_TO_128"},
      {KP_OBJ_5_TO_256, 215, "OBJ_5_TO_256"},
      {KP_LBYTE_NONVOL, 216, "LBYTE_NONVOL"},
      {KP_LWORD_NONVOL, 217, "LWORD_NONVOL"},
      {KP_RIGHT_BANK0_8_PTR, 218, "RIGHT_BANK0_8_PTR"},
      {KP_RIGHT_CODE_8_PTR, 219, "RIGHT_CODE_8_PTR"},
      {KP_X_EQ_CONST_OP_X, 220, "X_EQ_CONST_OP_X"},
      {KP_SAMEBANK, 221, "SAMEBANK"},
      {KP_ANY_16_PTR, 222, "ANY_16_PTR"},
      {KP_POWER_OF_TWO, 223, "POWER_OF_TWO"},
      {KP_ONE_LESS_POWER_OF_TWO, 224, "ONE_LESS_POWER_OF_TWO"},
      {KP_RUNSBYTE, 225, "RUNSBYTE"},
      {KP_RSIGNBYTE, 226, "RSIGNBYTE"},
      {KP_ISONE, 227, "ISONE"},
      {KP_HEX80, 228, "HEX80"},
      {KP_MINUS_ONE, 229, "MINUS_ONE"},
      {KP_SMALLNEG, 230, "SMALLNEG"},
      {KP_ONEBIT, 231, "ONEBIT"},
      {KP_TWOBIT, 232, "TWOBIT"},
      {KP_ONEBIT_8, 233, "ONEBIT_8"},
      {KP_ONEBIT_16, 234, "ONEBIT_16"},
      {KP_ONEBIT_24, 235, "ONEBIT_24"},
      {KP_ONEBIT_32, 236, "ONEBIT_32"},
      {KP_ONEBIT_40, 237, "ONEBIT_40"},
      {KP_ONEBIT_48, 238, "ONEBIT_48"},
      {KP_ONEBIT_56, 239, "ONEBIT_56"},
      {KP_ONEBITCOMP, 240, "ONEBITCOMP"},
      {KP_ONEBITCOMP_8, 241, "ONEBITCOMP_8"},
      {KP_ONEBITCOMP_16, 242, "ONEBITCOMP_16"},
      {KP_ONEBITCOMP_24, 243, "ONEBITCOMP_24"},
      {KP_ONEBITCOMP_32, 244, "ONEBITCOMP_32"},
      {KP_ONEBITCOMP_40, 245, "ONEBITCOMP_40"},
      {KP_ONEBITCOMP_48, 246, "ONEBITCOMP_48"},
      {KP_ONEBITCOMP_56, 247, "ONEBITCOMP_56"},
      {KP_ONEBYTESET_0, 248, "ONEBYTESET_0"},
      {KP_ONEBYTESET_1, 249, "ONEBYTESET_1"},
      {KP_ONEBYTESET_2, 250, "ONEBYTESET_2"},
      {KP_ONEBYTESET_3, 251, "ONEBYTESET_3"},
      {KP_ISTWO, 252, "ISTWO"},
      {KP_LONG_NONVOL, 253, "LONG_NONVOL"},
      {KP_LLONG_NONVOL, 254, "LLONG_NONVOL"},
      {KP_MINUSONE, 255, "MINUSONE"},
      {KP_HEX8000, 256, "HEX8000"},
      {KP_POSITIVE, 257, "POSITIVE"},
      {KP_STARINC, 258, "STARINC"},
      {KP_IS_PARAM_BASE, 259, "IS_PARAM_BASE"},
      {KP_BSR1563_ERRATA_ID, 260, "BSR1563_ERRATA_ID"},
      {KP_ISRAM, 261, "ISRAM"},
      {KP_OBJ_LARGERTHAN_4, 262, "OBJ_LARGERTHAN_4"},
      {KP_OBJ_LARGERTHAN_256, 263, "OBJ_LARGERTHAN_256"},
      {KP_R_NULL_PTR, 264, "R_NULL_PTR"},
      {KP_ISFAR, 265, "ISFAR"},
      {KP_FAR_PTR, 266, "FAR_PTR"},
      {KP_PTR_TO_STRUCT, 267, "PTR_TO_STRUCT"},
      {KP_SMALLSTRUCT, 268, "SMALLSTRUCT"},
      {KP_NEAR_STRUCTURE, 269, "NEAR_STRUCTURE"},
      {KP_EVENCONST, 270, "EVENCONST"},
      {KP_TBLPTR_2, 271, "TBLPTR_2"},
      {KP_TBLPTRU_IS_ZERO, 272, "TBLPTRU_IS_ZERO"},
      {KP_TBLPTR_3, 273, "TBLPTR_3"},
      {KP_FAR_16_PTR, 274, "FAR_16_PTR"},
      {KP_FAR_24_PTR, 275, "FAR_24_PTR"},
      {KP_NOLOOP, 276, "NOLOOP"},
      {KP_ONELOOP, 277, "ONELOOP"},
      {KP_TWOLOOP, 278, "TWOLOOP"},
      {KP_THREELOOP, 279, "THREELOOP"},
      {KP_ISTHREE, 280, "ISTHREE"},
      {KP_ISTEN, 281, "ISTEN"},
      {KP_UNSCONV_NOT_PTR, 282, "UNSCONV_NOT_PTR"},
      {KP_VA_START, 283, "VA_START"},
      {KP_ISWREG, 284, "ISWREG"},
      {KP_LISRAM_PTR, 285, "LISRAM_PTR"},
      {KP_LEFT_CODE_PTR, 286, "LEFT_CODE_PTR"},
      {KP_LISNEAR_PTR, 287, "LISNEAR_PTR"},
      {KP_UNSWORD_TO_LLONG, 288, "UNSWORD_TO_LLONG"},
      {KP_UNSLONG_TO_LLONG, 289, "UNSLONG_TO_LLONG"},
      {KP_HAS_RETURN_REG, 290, "HAS_RETURN_REG"},
      {KP_IS_BOOL_OP, 291, "IS_BOOL_OP"},
  };
  // Numbering starts at 1, so entry 0 of the name table is not looked at.
  uint32_t expected = 1;
  for (const auto &c : cases) {
    // This checks the list itself before its rows are used to check the build. If the row for 57
    // were missing, row 58 would meet an expected value of 57, and each later row would be off by
    // one as well.
    EXPECT_EQ(expected, c.number) << c.name << ": the table runs in number order, none left out";
    EXPECT_EQ(c.number, c.constant) << c.name;
    // The name is looked up by the literal number and not by the constant, so a wrong constant and
    // a wrong name are reported separately. The comparison is of characters, not of pointers.
    EXPECT_STREQ(c.name, cg_md.names[c.number]) << c.number;
    ++expected;
  }
  // After the last row, 291, the counter stands at 292, so one is taken off. A predicate added
  // after the last one, with no row here, passes every check in the loop and is caught only by
  // this line.
  EXPECT_EQ(CG_PREDICATE_COUNT, expected - 1) << "every predicate is named here";
}

// The cases sit on the edges of each range. Zero is no power of two but is one less than a power
// of two, since 0 + 1 is 1. KP_SMALLNEG still takes -256 and refuses -257; KP_SMALLCONST takes 255
// but neither 256 nor -1. KP_MINUS_ONE looks at the bits within the node's width, so 0xFF passes
// as a byte and fails as an int, whereas KP_MINUSONE wants the value -1 itself and refuses 0xFFFF.
TEST_F(Kor18Pred, ConstantsAndSingleBits) {
  // The three types supply different widths for the same predicates: one byte, two bytes and long
  // long.
  CgType *b = cg_types.t_uchar, *i = cg_types.t_int, *ll = cg_types.t_ullong;
  // The long long setting is part of the input, because it decides how many bits of the value are
  // examined. The value -0x80000000 is 0xFFFFFFFF80000000 in 64 bits. Without long long only the
  // low 32 bits count, 0x80000000, a single bit that satisfies KP_ONEBIT_24. With long long the
  // upper bits count too, so it is no longer a single bit and the same predicate fails. The
  // numbered forms also ask where the bit lies: KP_ONEBIT_8 accepts 0x400, bit 10, and refuses
  // 0x40, bit 6.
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
    // The mode is assigned for every row, on or off, before the node is built and evaluated, so no
    // row inherits the setting of the one before it.
    cg_run.llMode = c.longLong ? 1 : 0;
    // The message includes the mode because some rows share predicate, value and type and differ
    // in nothing else.
    EXPECT_EQ(c.holds, holds(c.predicate, konst(c.value, c.type)))
        << cg_predicateName(c.predicate) << " of " << c.value << (c.longLong ? " with" : " without")
        << " long long";
  }
  // cg_run outlives the loop, so long long is switched off again whatever the last row used.
  // Failed expectations do not return early, so this line is still reached after one.
  cg_run.llMode = 0;
}

// What counts as zero depends on the size of the floating type. The smallest normal
// single-precision number is about 1.18e-38, so 1e-40 lies below it and a four-byte constant of
// that value is taken as zero. The three-byte type gives the opposite answer for the same value.
TEST_F(Kor18Pred, FloatingZero) {
  // The types made here differ only in t_size, so a different verdict on the same value can come
  // only from the size.
  auto floating = [](uint32_t size) {
    CgType *t = typeNew(T_BASIC);
    t->t_size = size;
    t->t_arith = ARITH_FLOAT;
    t->t_name = "float";
    return t;
  };
  CgType *f4 = floating(4), *f3 = floating(3);
  // The constant is stored as given, not rounded to the size of its type. 1e-40 is an ordinary
  // nonzero double, so taking it for zero has to be the predicate's own decision.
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
  // The value 3 lies in the range that passes for integer constants, yet a floating constant is
  // not accepted as a small constant.
  EXPECT_FALSE(holds(KP_SMALLCONST, fconst(3.0, f4)));
}

// Besides plain types, this covers predicates that look at the operands of a node instead of the
// node itself, such as KP_LSIGNWORD for the left one and KP_RSIGNBYTE for the right one. The
// conversion predicates compare the node's type with that of its operand.
TEST_F(Kor18Pred, TypesAndConversions) {
  // The boolean type is one byte wide, like the unsigned char, and differs from it in its
  // arithmetic kind. A predicate that went by size alone would confuse the two.
  CgType *uc = cg_types.t_uchar, *sc = cg_types.t_char, *si = cg_types.t_int,
         *ui = typeFindBasic(2, ARITH_UNSIGNED), *sl = cg_types.t_long,
         *boolean = typeFindBasic(1, ARITH_BIT);
  // Builds a conversion: the operand on the left carries the source type and the node itself
  // carries the target type. Here "->" is the conversion operator, not member access, and it has
  // no right operand.
  auto conv = [&](CgType *to, CgType *from) {
    return op("->", id(global("_c", from)), nullptr, to);
  };
  // Extension is classed by the source: a signed char widened to int is KP_SIGNCONV, an unsigned
  // char widened to int is KP_UNSCONV. KP_WORD_TO_BYTE refuses the boolean target because keeping
  // the low byte would be wrong there: 256 has a low byte of 0 but converts to 1.
  // KP_ZFILL_BYTE_SHIFT holds for a left shift of a signed byte, which brings in zeros, but not
  // for its right shift, which can bring in sign bits. KP_SAMEID needs the target as the left
  // operand of the sum; with the target on the right, KP_X_EQ_CONST_OP_X holds, even though y is a
  // variable.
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

// A pointer's kind follows from its size and its flags together. One byte with only the bank 0
// flag is a bank 0 pointer. Adding PF_NULL leaves it one, adding PF_CODEM does not, and neither
// does a size of two bytes.
TEST_F(Kor18Pred, PointerKinds) {
  // For three-byte pointers the mixed kind is also the fallback: it holds with no flags at all,
  // with PF_NULL alone, and when far and bank 0 occur together. PF_FAR alone names one definite
  // kind, so it is a far pointer and not a mixed one.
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
  // The loop counts by index so that the message can give the row, counted from zero; many rows
  // share a predicate and its name alone would not tell which one failed.
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
    EXPECT_EQ(cases[k].holds, holds(cases[k].predicate, cases[k].node))
        << cg_predicateName(cases[k].predicate) << " case " << k;
  CgNode *noPoint = pointer(3, {});
  // A pointer without any point must be treated like one whose point has no flags: it is mixed,
  // and it is not taken for a code pointer, since nothing says that it is one.
  noPoint->t_point = nullptr;
  EXPECT_TRUE(holds(KP_MIXED_24_PTR, noPoint));
  EXPECT_FALSE(holds(KP_CODE_24_PTR, noPoint));
}

// The size decides whether a pointer may be assigned directly. Two bytes into one is refused, and
// two into two is accepted even when one side points to bank 0 and the other to code. The variant
// for null sources relaxes the size rule only when the source can be nothing but null.
TEST_F(Kor18Pred, PointerAssignments) {
  CgNode *narrow = pointer(1, {bank0()}), *wide = pointer(2, {bank0()});
  // Its single flag is PF_NULL. A null value loses nothing when it is cut from two bytes to one,
  // so the difference in size does no harm.
  CgNode *onlyNull = pointer(2, {PF_NULL});
  auto assign = [](CgNode *dst, CgNode *src) {
    CgNode *n = op("=", dst, src);
    return n;
  };
  EXPECT_FALSE(holds(KP_OK_PTR_ASSIGN, assign(narrow, wide)));
  // This source has a bank flag, so it may be something other than null and its second byte cannot
  // be dropped. The next check changes only the flags of the source and gets the opposite answer.
  EXPECT_FALSE(holds(KP_OK_PTR_ASSIGN_SRC_NULL, assign(pointer(1, {bank0()}), wide)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN_SRC_NULL, assign(pointer(1, {bank0()}), onlyNull)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, assign(pointer(2, {bank0()}), pointer(2, {PF_CODEM}))));
  CgNode *sizeless = pointer(2, {});
  // Only this node's type is replaced, by one that is not a pointer. The destination is one byte
  // wide, which was too narrow for the two-byte pointer above, yet this source is accepted.
  sizeless->t_type = cg_types.t_void;
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, assign(pointer(1, {bank0()}), sizeless)));
  EXPECT_TRUE(holds(KP_OK_PTR_ASSIGN, op("+", id(x), id(y))));  // not an assignment
  // operands of one size, or the smaller beside a mixed pointer that is never null
  EXPECT_EQ(2u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(2, {PF_CODEM}))));
  // The sizes are 2 and 3. The three-byte pointer is mixed but lacks PF_NULL, so the comparison
  // can be done in the smaller size, 2. In the next check PF_NULL is among its flags, and the
  // result is 0, meaning that no common size can be used.
  EXPECT_EQ(2u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(3, {PF_CODEM, bank0()}))));
  EXPECT_EQ(0u, mach_ptrOpSize(op("==", pointer(2, {bank0()}), pointer(3, {PF_CODEM, PF_NULL}))));
  EXPECT_TRUE(holds(KP_OK_PTR_ZOP, op("==", pointer(2, {bank0()}), pointer(2, {bank0()}))));
}

// Symbols with fixed addresses give known banks to test against. First bank_ofNode() is checked on
// them directly, then the predicates are asked about the same symbols.
TEST_F(Kor18Pred, SymbolsAndBanks) {
  // the device's COMMON range holds the low addresses of bank 0
  EXPECT_TRUE(mach_inAccessBank(0x10));
  EXPECT_FALSE(mach_inAccessBank(0x150));
  CgSymbol *abs = global("_port", cg_types.t_uchar);
  // The address takes effect through the ABSADDR flag, so each of the three symbols gets both the
  // flag and the number before its bank is asked for.
  abs->s_flags |= ABSADDR;
  abs->s_absaddr = 0x10;
  CgSymbol *far = global("_far", cg_types.t_uchar);
  far->s_flags |= ABSADDR;
  far->s_absaddr = 0x1F0;
  // An int takes two bytes, here 0x1FF and 0x200. The first is the last byte of bank 1 and the
  // second lies in bank 2, so no single bank number describes the object.
  CgSymbol *spanning = global("_span", cg_types.t_int);
  spanning->s_flags |= ABSADDR;
  spanning->s_absaddr = 0x1FF;
  EXPECT_EQ(BANK_ACCESS, bank_ofNode(id(abs), 0, true));
  // In 0x1F0 the part above the low byte is 1, and that is the bank number expected.
  EXPECT_EQ(1, bank_ofNode(id(far), 0, true));
  EXPECT_EQ(BANK_MULTI, bank_ofNode(id(spanning), 0, true));
  EXPECT_TRUE(holds(KP_COMMON_ID, id(abs)));
  EXPECT_FALSE(holds(KP_COMMON_ID, id(far)));
  EXPECT_TRUE(holds(KP_INTRABANK_ID, id(far)));
  EXPECT_TRUE(holds(KP_TRANSBANK_ID, id(spanning)));
  EXPECT_TRUE(holds(KP_SAMEBANK, op("=", id(abs), id(far))));  // one in the access bank
  // Both sides are the same symbol and still do not count as being in one bank, because the object
  // itself lies in two. The next check has the same shape with a symbol that fits in bank 1, and
  // it holds.
  EXPECT_FALSE(holds(KP_SAMEBANK, op("=", id(spanning), id(spanning))));
  EXPECT_TRUE(holds(KP_SAMEBANK, op("=", id(far), id(far))));
  // code, and the names of the built-in functions
  CgSymbol *nop = global("___nop", typeDerive(cg_types.t_void, T_FTN));
  EXPECT_TRUE(holds(KP_NOOP, id(nop)));
  EXPECT_FALSE(holds(KP_NOOP, id(f)));
  EXPECT_TRUE(mach_isRamObject(id(x)));
  EXPECT_FALSE(mach_isRamObject(id(f)));
  // This symbol has the same base type as other byte variables here; its qualifier is what takes
  // it out of RAM. The function and the predicate must agree on that.
  CgSymbol *table = global("_table", typeAddQual(cg_types.t_uchar, 0x200000));
  EXPECT_FALSE(mach_isRamObject(id(table)));
  EXPECT_FALSE(holds(KP_ISRAM, id(table)));
  EXPECT_TRUE(holds(KP_ISRAM, id(x)));
}

// The field is three bits wide at offset 5, so it takes bits 5 to 7 and ends exactly at the top of
// the byte.
TEST_F(Kor18Pred, BitFields) {
  // This symbol only describes the field, through its width and offset. The storage the field lies
  // in is x, the left operand of the node.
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
  // The limit is inclusive: a width of 3 satisfies "at least 3" and fails "at least 5".
  EXPECT_TRUE(holds(KP_BITF_GE_3BIT, field));
  EXPECT_FALSE(holds(KP_BITF_GE_5BIT, field));
  EXPECT_FALSE(holds(KP_ONEBITF, field));
  // the bit offset is found down the left operands
  CgNode *store = op("=", field, num(1, cg_types.t_uchar));
  // Adding the offset to KP_BITOFF_0 works because the eight predicates have consecutive numbers,
  // 70 to 77; offset 5 gives 75, which is KP_BITOFF_5. Renumbering them apart would make this sum
  // pick some other predicate.
  EXPECT_TRUE(holds(KP_BITOFF_0 + 5, store));
  EXPECT_FALSE(holds(KP_BITOFF_0 + 4, store));
  // With no bit field on the way down the answer is no, even for offset 0, so a missing field is
  // not mistaken for one at the bottom of the byte.
  EXPECT_FALSE(holds(KP_BITOFF_0, id(x)));  // a leaf met first
}

// These answers depend on cg_run as well as on the node, so every change of the stack model has to
// come before the checks that rely on it.
TEST_F(Kor18Pred, OptionsAndState) {
  cg_run.data_stack_model = STACK_COMPILED;
  EXPECT_TRUE(holds(KP_COMPILED_STACK, id(x)));
  EXPECT_FALSE(holds(KP_OPTIM_3S_OR_LLONG, id(x)));
  // Under the compiled stack the operand's type decides: x is a byte and fails, a long long
  // passes.
  EXPECT_TRUE(holds(KP_OPTIM_3S_OR_LLONG, id(global("_ll", cg_types.t_llong))));
  // The same x now passes, so with the reentrant stack the type no longer matters for this
  // predicate.
  cg_run.data_stack_model = STACK_REENTRANT;
  EXPECT_TRUE(holds(KP_OPTIM_3S_OR_LLONG, id(x)));
  EXPECT_FALSE(holds(KP_COMPILED_STACK, id(x)));
  // Goes back to the compiled stack, so the checks below do not run under the reentrant model.
  cg_run.data_stack_model = STACK_COMPILED;
  EXPECT_TRUE(holds(KP_TBLPTR_2, id(x)));
  CgSymbol *vol = global("_v", typeAddQual(cg_types.t_uchar, QUAL_VOLATILE));
  EXPECT_TRUE(holds(KP_BYTE_VOLATILE, id(vol)));
  EXPECT_FALSE(holds(KP_NONVOLATILE, id(vol)));
  // An assignment writes to its target and so has an effect; adding two plain variables only reads
  // them.
  EXPECT_TRUE(holds(KP_SIDE_EFFECT, op("=", id(x), id(y))));
  EXPECT_FALSE(holds(KP_SIDE_EFFECT, op("+", id(x), id(y))));
}

}  // namespace
