// cg_type: the code generator's type records (CgType), the basic-type and
// qualifier vocabularies of the build, and the operations on types:
// construction and derivation, queries, sizes and alignment, the integral
// balance of two types and the readable text of a type.
//
// Type records are shared between symbols and derived types and are never
// freed (the type store keeps every one); no operation changes a record in use except where a comment says
// so (array dimensions set once while a declaration is read).
#ifndef CG_TYPE_H
#define CG_TYPE_H

#include <cstdint>

struct hash_table;
struct vector;
struct CgSymbol;
struct CgPoint;

// Kinds (t_item).
enum : uint32_t {
  T_PTR = 1,     // pointer to t_sub
  T_FTN = 2,     // function returning t_sub, parameter types in t_members
  T_ARRAY = 3,   // t_dim elements of t_sub
  T_QUAL = 4,    // t_sub qualified with t_qual
  T_BASIC = 5,   // a BasicTypeTable entry
  T_STRUCT = 6,  // structure or union (TF_UNION)
  T_ENUM = 7,    // enumeration
};

// Type flags (t_bits).
enum : uint64_t {
  TF_REENT_WALKED = 0x1,         // the reentrancy marking has walked this type
  TF_HAS_FTNPTR = 0x2,           // is or contains a pointer to a function
  TF_HAS_PTR = 0x8,              // is or contains a pointer
  TF_VARIADIC = 0x10,            // T_FTN: class-token suffix "v"
  TF_FTN_F = 0x40,               // T_FTN: class-token suffix "f"
  TF_COMPARING = 0x200,          // T_STRUCT: a compatibility comparison is under way
  TF_UNION = 0x800,              // T_STRUCT: union
  TF_NO_PROTO = 0x100000000ull,  // T_FTN: declared without a prototype ("?")
  TF_INHERITED = 0x1e,           // flags a derived type takes from its base
};

// Arithmetic classes (t_arith).
enum : uint8_t {
  ARITH_VOID = 0,
  ARITH_SIGNED = 1,
  ARITH_UNSIGNED = 2,
  ARITH_FLOAT = 3,
  ARITH_BIT = 4,  // bit or boolean
};

// Qualifier bits shared by every build's table (the others come from the
// build's own QualifierTable).
enum : uint64_t {
  QUAL_VOLATILE = 0x2,
  QUAL_FAR = 0x4,
  QUAL_NEAR = 0x8,
  QUAL_INTERRUPT = 0x10,
  QUAL_MINTVG = 0x1000,
};

struct CgType {
  uint32_t t_item;     // kind
  CgType *t_sub;       // the type one level down (null for basic, struct, enum)
  uint32_t t_dim;      // T_ARRAY: elements (0 = not given); T_FTN: parameter count
  uint32_t t_avgsize;  // T_STRUCT: cached average member size, 0 = not computed
  uint8_t t_arith;     // T_BASIC, T_ENUM: arithmetic class
  uint64_t t_qual;     // T_QUAL: qualifier bits
  const char *t_name;  // T_BASIC: "i", "uc" ...; T_STRUCT: "S" + tag serial; T_ENUM: name
  CgSymbol *t_tagsym;  // T_STRUCT, T_ENUM: the tag symbol
  uint32_t t_size;     // bytes of a T_BASIC, T_PTR, T_STRUCT, T_ENUM
  uint32_t t_align;    // alignment mask (alignment minus one)
  vector *t_members;   // T_FTN: parameter types; T_STRUCT, T_ENUM: member symbols
  uint64_t t_bits;     // type flags
};

// One basic type of the build: the order of the table matters to
// typeFindBasic and intSizeFor.
struct CgBasicType {
  const char *bt_name;
  uint32_t bt_size;
  uint32_t bt_align;  // alignment mask
  uint8_t bt_arith;   // arithmetic class
};

// One qualifier spelling of the build.  A letter of '0' marks a spelling
// that no type string can name; the table ends with a null name.
struct CgQualifier {
  const char *q_name;
  char q_letter;        // the letter of p-code type strings
  uint64_t q_bits;      // qualifier bits
  uint32_t q_arch;      // architecture mask (chip_isArch)
  uint32_t q_modes;     // compatibility-mode mask (cmode_is)
  const char *q_debug;  // text for the debug-symbol writer
};

// The vocabularies of the build, defined by the back end.
extern const CgBasicType BasicTypeTable[];
extern const uint32_t BasicTypeCount;
extern const CgQualifier QualifierTable[];

// Types kept at hand after start-up (made by typeInitBasics).
struct CgTypeState {
  CgType *t_void, *t_char, *t_uchar, *t_int, *t_long, *t_ulong, *t_llong, *t_ullong, *t_float,
      *t_double, *t_bit, *t_index, *t_uindex;
  CgType *t_constChar;  // "c" with the const bit: the type of string literals
  char text[1024];      // typeToString's buffer
  uint32_t textLen;
  hash_table *structDefs;  // 100 buckets: structure tags by definition (structDefHash)
  vector *structTypes;     // every structure type defined, in order (re-laid out at the end)
  vector *ptrStructs;      // tags of the structures that contain pointers
  // Every type made, kept to the end of the process: types are shared by
  // symbols, nodes and other types, and their member lists hold the member
  // and parameter symbols.
  vector *owned;
};
extern CgTypeState cg_types;

// ---------------------------------------------------------------------------
// Start-up

// Makes the basic-type symbols (class "P") and types from BasicTypeTable and
// keeps the types above at hand.  Needs the symbol table.
void typeInitBasics(void);

// ---------------------------------------------------------------------------
// Constructors

CgType *typeNew(uint32_t kind);
CgType *typeDerive(CgType *base, uint32_t kind);
CgType *typeAddQual(CgType *t, uint64_t bits);
CgType *typeRemoveQual(CgType *t, uint64_t bits);
CgType *typeUnqual(CgType *t);
CgType *typeRederive(CgType *t);
void typeSetDim(CgType *t, uint32_t n);
CgType *typeFromString(const char *text);
uint64_t qualFromLetter(char letter);
// The bits of a qualifier spelling of the build ("reentrant", "eeprom" ...),
// without the volatile bit that some spellings carry too; 0 when the build
// has none.
uint64_t qualBitsNamed(const char *name);

// ---------------------------------------------------------------------------
// Queries

CgType *typeSub(CgType *t);
// Whether t, unwrapped once, is of that kind (T_PTR, T_STRUCT ...).
bool typeIsKind(CgType *t, uint32_t kind);
uint64_t typeQualBits(const CgType *t);
uint8_t typeArith(CgType *t);
bool typeIsIntegral(CgType *t);
bool typeIsBit(CgType *t);
bool isBoolType(CgType *t);
bool typeIsPtrOrPtrArray(CgType *t);
CgType *typeFtnArrayBase(CgType *t);
CgType *typePtrArrayBase(CgType *t);
CgSymbol *typeFirstMember(CgType *t);
CgSymbol *typeNextMember(CgType *t);
void typeMembersDone(CgType *t);
CgSymbol *typeMemberAt(CgType *t, uint32_t i);
uint32_t typeMemberCount(CgType *t);
bool typeSameStruct(CgType *t1, CgType *t2);

// ---------------------------------------------------------------------------
// Sizes

uint32_t typeSize(CgType *t);
uint32_t typeAlignMask(const CgType *t);
uint32_t typeAlignForSize(uint32_t size);
uint32_t intSizeFor(uint32_t value);
CgType *typeFindBasic(uint32_t size, uint8_t arith);
CgType *typeBalance(CgType *t1, CgType *t2);

// The type to use for an object whose pointer size the points-to node
// fixes: t itself, or a copy whose first pointer level has that size.
CgType *typeSizedForPoint(CgType *t, CgPoint *point);

// ---------------------------------------------------------------------------
// Compatibility and structure layout (typecompat.cpp)

// Whether two types are the same type across declarations and modules.
bool typeCompatible(CgType *t1, CgType *t2);
// Whether two function types have parameter lists of equal length whose
// types are pairwise compatible.
bool typeParamsCompatible(CgType *f1, CgType *f2);
// Whether a value of type t2 may be used where t1 is expected without an
// unsafe pointer conversion; records the flows between pointer members of
// two structures in the points-to graph.
bool typeAssignCompatible(CgType *t1, CgType *t2);
// Warning 1264 for an unsafe conversion, while conversion warnings are on
// and the points-to graph is still recording.
void typeCheckPtrConversion(CgType *to, CgType *from);
// Whether two pointer types point to the same kind of thing with the same
// qualifiers.
bool typePtrQualsMatch(CgType *t1, CgType *t2);
// The structure-definition table's hash and compare (keys: tag symbols).
uint32_t structDefHash(const void *tag);
int structDefCompare(const void *tag1, const void *tag2);
bool structMembersEqual(CgType *t1, CgType *t2);
// Lays out a structure or union; whether its size changed.
bool typeLayoutStruct(CgType *t);
// The allocation weight of a type: the average size of a structure's members.
uint32_t typeAvgMemberSize(CgType *t);

// ---------------------------------------------------------------------------
// Text

// Appends the readable text of t to cg_types.text.
void typeToString(CgType *t);
// Empties the buffer, appends the text of t and returns the buffer.
const char *typeString(CgType *t);
// Writes the qualifiers of the symbol's type, level by level, to stderr.
void symQualDump(CgSymbol *sym);

#endif
