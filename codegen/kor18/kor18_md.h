// kor18_md: the KOR18 machine description's code: the machine predicates
// that guard the rules, the template escapes with the comparison and
// switch sequences, bank selection for the operands the templates write,
// and the small hooks of the code writer (register names, byte prefixes,
// mnemonics).
#ifndef CG_KOR18_MD_H
#define CG_KOR18_MD_H

#include <cstdint>
#include <map>
#include <vector>

#include "kor18_storage.h"

struct CgNode;
struct CgSymbol;

// The KOR18 predicate numbers (the order of predicates.txt).
enum : uint32_t {
  KP_STRUCTURE = 7,
  KP_ISCODE = 8,
  KP_BIT_TYPE = 9,
  KP_ISZERO = 10,
  KP_LONG_TO_WORD = 11,
  KP_LLONG_TO_WORD = 12,
  KP_LLONG_TO_LONG = 13,
  KP_ISPTR = 15,
  KP_DATA_16_PTR = 16,
  KP_BANK0_8_PTR = 17,
  KP_WORD_OR_MORE = 18,
  KP_NOOP = 20,
  KP_BREAKPOINT = 21,
  KP_BYTE_VOLATILE = 25,
  KP_RIGHT_ANY_RAM_PTR = 26,
  KP_CODE_PTR = 27,
  KP_OK_PTR_ASSIGN_SRC_NULL = 28,
  KP_SIGNLLONG = 32,
  KP_UNSLLONG = 33,
  KP_UNSIGNED = 36,
  KP_UNSWORD = 37,
  KP_UNSLONG = 38,
  KP_OPTIM_3S_OR_LLONG = 41,
  KP_NONVOLATILE = 42,
  KP_SAMEID = 43,
  KP_OK_PTR_ASSIGN = 44,
  KP_UNSCONV = 45,
  KP_UNSWORD_TO_TRI = 47,
  KP_SMALLCONST = 49,
  KP_ANY_RAM_PTR = 51,
  KP_SHLONG = 52,
  KP_MIXED_24_PTR = 53,
  KP_TRIPTR = 54,
  KP_STKID_IN_RANGE = 55,
  KP_REENT_CALL = 56,
  KP_RETV_ON_STACK = 57,
  KP_REENT_VA_FUNC = 58,
  KP_LBYTE = 59,
  KP_LWORD = 60,
  KP_ONEBITF = 61,
  KP_SAME_SUBTREES = 62,
  KP_ISCOMBIT = 63,
  KP_ISQBIT = 64,
  KP_ISBSR1563BIT = 65,
  KP_SAME_NOTBIT = 67,
  KP_RBYTE = 68,
  KP_NOTFLOAT = 69,
  KP_BITOFF_0 = 70,  // .. 77 BITOFF_7
  KP_BITOFF_7 = 77,
  KP_BITF_3BIT = 78,
  KP_BITF_4BIT = 79,
  KP_BITF_5BIT = 80,
  KP_BITF_6BIT = 81,
  KP_BITF_7BIT = 82,
  KP_BITF_GE_3BIT = 83,
  KP_BITF_GE_5BIT = 84,
  KP_TRANSBANK_ID = 85,
  KP_COMMON_ID = 86,
  KP_INTRABANK_ID = 87,
  KP_COMMON_HI_ID = 88,
  KP_CODE_8_PTR = 89,
  KP_CODE_16_PTR = 90,
  KP_CODE_24_PTR = 91,
  KP_SAMESAME = 92,
  KP_LISPTR = 93,
  KP_NOTBYTE = 94,
  KP_HASWREG = 95,
  KP_NOT_REG_ON_LEFT = 96,
  KP_IS_BOOLEAN_BIT = 97,
  KP_OK_PTR_ZOP = 98,
  KP_LISFLOAT = 99,
  KP_LUNSIGNED = 100,
  KP_OK_PTR_COMPARE = 101,
  KP_LSIGNED = 102,
  KP_LONG_TO_BYTE = 103,
  KP_LLONG_TO_BYTE = 104,
  KP_WORD_TO_BYTE = 105,
  KP_ZFILL_BYTE_SHIFT = 107,
  KP_SIGNBYTE = 108,
  KP_SIGNCONV = 110,
  KP_SAFE_UNSCOV_BYTE_TO_WORD = 111,
  KP_NONPTR_TO_PTR = 112,
  KP_SIGNWORD = 113,
  KP_PTR_TO_NONPTR = 114,
  KP_TRIPTR_TO_NONPTR = 115,
  KP_TRI_TO_WORD = 116,
  KP_COMPILED_STACK = 117,
  KP_LONG_TO_TRI = 119,
  KP_LLONG_TO_TRI = 120,
  KP_LONG_TO_FARPTR = 121,
  KP_LLONG_TO_FARPTR = 122,
  KP_DOUBLE_TO_TRI = 123,
  KP_SIGNWORD_TO_TRI = 124,
  KP_UNSBYTE_TO_TRI = 125,
  KP_SIGNBYTE_TO_TRI = 126,
  KP_ISFLOAT = 127,
  KP_SIGNED = 129,
  KP_SIGNBYTE_TO_LONG = 131,
  KP_SIGNWORD_TO_LONG = 132,
  KP_SIGNLONG = 133,
  KP_TRI_TO_DOUBLE = 134,
  KP_TRI_TO_LONG = 135,
  KP_UNSWORD_TO_LONG = 136,
  KP_SIGNBYTE_TO_LLONG = 138,
  KP_SIGNWORD_TO_LLONG = 139,
  KP_TRI_TO_LLONG = 141,
  KP_SIGNLONG_TO_LLONG = 142,
  KP_SPEED_OPTIM = 143,
  KP_TRI_TO_BYTE = 144,
  KP_LUNSBYTE = 145,
  KP_NOT_PTR = 146,
  KP_UNSBYTE = 147,
  KP_LSIGNBYTE = 148,
  KP_SECONDBYTE = 149,
  KP_THIRDBYTE = 150,
  KP_FOURTHBYTE = 151,
  KP_EIGHTHBYTE = 152,
  KP_BYTE_FF = 153,
  KP_BYTE_FF00 = 154,
  KP_BYTE256 = 155,
  KP_BYTE65536 = 156,
  KP_BYTE16777216 = 157,
  KP_WORDCONST = 158,
  KP_ISDOUBLE = 160,
  KP_ISFLNEGZERO = 161,
  KP_TRIFLOAT = 162,
  KP_EIGHT = 163,
  KP_FIFTEEN = 164,
  KP_SIXTEEN = 165,
  KP_TWENTYTHREE = 166,
  KP_TWENTYFOUR = 167,
  KP_THIRTYONE = 168,
  KP_THIRTYTWO = 169,
  KP_SIXTYTHREE = 170,
  KP_FORTY = 171,
  KP_FORTYEIGHT = 172,
  KP_FIFTYFIVE = 173,
  KP_FIFTYSIX = 174,
  KP_SIXTYFOUR = 175,
  KP_ONETWENTYEIGHT = 176,
  KP_ONETWENTYSEVEN = 177,
  KP_TWELVE = 178,
  KP_SEVEN = 179,
  KP_RWORD = 180,
  KP_LEFT_NOT_PTR = 181,
  KP_LSIGNWORD = 182,
  KP_LUNSWORD = 183,
  KP_LUNSTRIWORD = 184,
  KP_LTRIWORD = 185,
  KP_LSIGNTRIWORD = 186,
  KP_ISFSR = 187,
  KP_FOUR = 188,
  KP_FIVE = 189,
  KP_SIX = 190,
  KP_ONE_TO_THREE = 191,
  KP_PUSHSPACE_USES_W = 192,
  KP_MIXED_16_PTR = 193,
  KP_BDIVOP = 196,
  KP_BMODOP = 197,
  KP_NOT_VA_START = 198,
  KP_ABSFUNC = 199,
  KP_BYTESTRUCT = 200,
  KP_RISFLOAT = 201,
  KP_SIDE_EFFECT = 202,
  KP_SAMESIZE = 203,
  KP_LISDOUBLE = 205,
  KP_HASWORDREG = 206,
  KP_HASBYTEREG = 207,
  KP_OK_PTR_CONV = 208,
  KP_LOWFF = 210,
  KP_BSF_SHIFT = 211,
  KP_ISRAM_PTR = 212,
  KP_ISFSR_LEFT = 213,
  KP_OBJ_5_TO_128 = 214,
  KP_OBJ_5_TO_256 = 215,
  KP_LBYTE_NONVOL = 216,
  KP_LWORD_NONVOL = 217,
  KP_RIGHT_BANK0_8_PTR = 218,
  KP_RIGHT_CODE_8_PTR = 219,
  KP_X_EQ_CONST_OP_X = 220,
  KP_SAMEBANK = 221,
  KP_ANY_16_PTR = 222,
  KP_POWER_OF_TWO = 223,
  KP_ONE_LESS_POWER_OF_TWO = 224,
  KP_RUNSBYTE = 225,
  KP_RSIGNBYTE = 226,
  KP_ISONE = 227,
  KP_HEX80 = 228,
  KP_MINUS_ONE = 229,
  KP_SMALLNEG = 230,
  KP_ONEBIT = 231,
  KP_TWOBIT = 232,
  KP_ONEBIT_8 = 233,
  KP_ONEBIT_16 = 234,
  KP_ONEBIT_24 = 235,
  KP_ONEBIT_32 = 236,
  KP_ONEBIT_40 = 237,
  KP_ONEBIT_48 = 238,
  KP_ONEBIT_56 = 239,
  KP_ONEBITCOMP = 240,
  KP_ONEBITCOMP_8 = 241,  // .. 247 ONEBITCOMP_56
  KP_ONEBITCOMP_56 = 247,
  KP_ONEBYTESET_0 = 248,
  KP_ONEBYTESET_1 = 249,
  KP_ONEBYTESET_2 = 250,
  KP_ONEBYTESET_3 = 251,
  KP_ISTWO = 252,
  KP_LONG_NONVOL = 253,
  KP_LLONG_NONVOL = 254,
  KP_MINUSONE = 255,
  KP_HEX8000 = 256,
  KP_POSITIVE = 257,
  KP_STARINC = 258,
  KP_IS_PARAM_BASE = 259,
  KP_BSR1563_ERRATA_ID = 260,
  KP_ISRAM = 261,
  KP_OBJ_LARGERTHAN_4 = 262,
  KP_OBJ_LARGERTHAN_256 = 263,
  KP_R_NULL_PTR = 264,
  KP_ISFAR = 265,
  KP_FAR_PTR = 266,
  KP_PTR_TO_STRUCT = 267,
  KP_SMALLSTRUCT = 268,
  KP_NEAR_STRUCTURE = 269,
  KP_EVENCONST = 270,
  KP_TBLPTR_2 = 271,
  KP_TBLPTRU_IS_ZERO = 272,
  KP_TBLPTR_3 = 273,
  KP_FAR_16_PTR = 274,
  KP_FAR_24_PTR = 275,
  KP_ISTHREE = 280,
  KP_ISTEN = 281,
  KP_UNSCONV_NOT_PTR = 282,
  KP_VA_START = 283,
  KP_ISWREG = 284,
  KP_LISRAM_PTR = 285,
  KP_LEFT_CODE_PTR = 286,
  KP_LISNEAR_PTR = 287,
  KP_UNSWORD_TO_LLONG = 288,
  KP_UNSLONG_TO_LLONG = 289,
  KP_HAS_RETURN_REG = 290,
};

// Whether a byte address lies in the access bank (COMMON, else SFRCOMMON).
bool mach_inAccessBank(uint32_t address);
// Whether an ID names an object in data memory.
bool mach_isRamObject(CgNode *id);
// The byte size both operands of a two-operand node share (0: none).
uint32_t mach_ptrOpSize(CgNode *node);

// The pointer kinds of the target, by the pointer flags of a node's value.
bool kor18_isBank0Ptr8(CgNode *node);
bool kor18_isCodePtr(CgNode *node, uint32_t size);  // CODE-8 and CODE-16
bool kor18_isData16Ptr(CgNode *node);
bool kor18_isMixed16Ptr(CgNode *node);
bool kor18_isCode24Ptr(CgNode *node);
bool kor18_isMixed24Ptr(CgNode *node);
bool kor18_isNotNullMixedPtr(CgNode *node);

// What the machine description needs of the whole-program pass: the bank
// of the compiled stack's parameter psect (-1 the access bank).  The rest
// it asks of the set-up and storage hooks (kor18_storage.h).
int32_t kor18_paramBank(void);
// The bank of the current function's temporaries (its auto area, "??_f"):
// a numbered bank when the compiled stack placed them in banked RAM, else
// the access bank.
int32_t kor18_tempBank(void);

// Bank selection for the operands the templates write.
struct CgBankState {
  const void *owner;  // the area marker or the symbol of the last selection
  int32_t trackedBank;
  int32_t defaultBank;
};
extern CgBankState cg_bank;
enum : int32_t {
  BANK_ACCESS = -1,
  BANK_MULTI = -2,
  BANK_UNKNOWN = -3,
  BANK_FAR = -4,
  BANK_NONE = -5,
};
// The bank of the object a tree designates, with the owner the selection
// records (a symbol, or null).
int32_t bank_ofObject(CgNode *node, const void **owner);
int32_t bank_ofNode(CgNode *node, uint32_t level, bool whole);
int32_t bank_current(void);
void bank_setFuncDefault(CgSymbol *fn, int32_t bank);
int bank_select(int32_t bank, CgNode *node, uint32_t level);
void bank_operandSuffix(CgNode *node, uint32_t level);

// The comparison sequences of the template escapes.
void compareEqConst(CgNode *node, bool constOnRight, uint32_t size, uint32_t cls);
void compareRelConst(CgNode *node, uint32_t size, uint32_t cls);
// The end of every comparison: the test of the status bit (when given) and
// the jumps to the node's labels 1 (holds) and 0.
void kor18_compareEnd(CgNode *node, const char *test);
// The access class of an operand (1 direct, 2 frame-indexed, 3 through a
// pointer, 4 program memory; 0 unknown) from the goal its rule serves.
uint32_t kor18_accessClass(CgNode *node, bool right);
// The code-writer state the escapes keep.
struct Kor18LabelBank {
  const void *owner;  // the bank knowledge at the jump to the label
  int32_t trackedBank;
  bool bsrKnown;
  uint64_t bsr;
};
struct Kor18CodeState {
  bool bankSuppressed;                           // escapes 5 and 6
  bool wFree;                                    // escapes 50, 51 and 8
  uint32_t lowestPush = ~0u;                     // the lowest push depth of the function
  std::map<int64_t, Kor18LabelBank> labelBanks;  // by label number
  std::vector<uint32_t> bits;                    // the set bits iterated by escapes 72 to 74
  uint32_t bitIndex;
};
extern Kor18CodeState kor18_code;
void kor18_codeReset(void);

// Pointer assignments that rebuild the upper bytes of a wider destination
// from the kind of the source (escapes 100 to 103).  The source class:
// 1, 2 a null 2- or 3-byte pointer; 3 BANK0-8; 4 CODE-8; 5 DATA-16;
// 6 CODE-16; 7 MIXED-16; 8 CODE-24; 9 MIXED-24; 10, 11 a 2- or 3-byte
// function pointer; 12 to 14 an integer of 1 to 3 bytes; 0 anything else.
uint32_t ptrSourceClass(CgNode *node);
// An assignment to directly addressed memory ("=", destination L, source
// R) or an initialiser ("@", destination the node, source L: "db" lines).
void ptrAssign(CgNode *node, bool fromConst, uint32_t level);
// An assignment to a destination reached through FSR plus W ("=") or the
// conversion into the node's allocated register (")" over the source).
void ptrAssignIndexed(CgNode *node, bool fromConst, uint32_t level);

// Registers the "simple_byte" switch strategy.
void kor18_registerSwitchStrategies(void);

#endif
