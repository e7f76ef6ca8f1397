// pred: the KOR18 machine predicates.  The generic evaluator answers the
// size and class tests every target shares and hands every other number
// here: tests of a node's type and its operands, conversions, constant
// values and single bits, pointer kinds by the pointer flags of the value,
// symbols, banks and bit objects, bit fields, and the options.  Each is a
// pure test of the node; only VA_START marks the symbol it recognises.
#include <cmath>
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "msgids.h"
#include "ptrset.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_md.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_md.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

// This bit is tested in t_qual of a T_QUAL wrapper, as are the QUAL_FAR, QUAL_NEAR and
// QUAL_VOLATILE bits.
constexpr uint64_t QUAL_CONST = 0x200000;
// Bits of the mask that kor18_errataMask returns; errataBank pairs this one with bank 15 and the
// next with bank 63.
constexpr uint64_t ERRATA_BSR15 = 0x20;
constexpr uint64_t ERRATA_BSR63 = 0x80000;

// A missing node or type has size 0, so a test such as sizeOf(l) == 1 is simply false when the
// operand is absent and needs no null check of its own.
uint32_t sizeOf(CgNode *n) { return n != nullptr && n->t_type != nullptr ? nodeSize(n) : 0; }
// The 0 given for a null node is not a class of its own, so callers check the operand or its size
// before they trust a comparison with the class.
uint8_t classOf(CgNode *n) { return n != nullptr ? typeArith(n->t_type) : 0; }
bool isFloat(CgNode *n) { return classOf(n) == ARITH_FLOAT; }

// The qualifier wrapper is taken off first, so a pointer that is itself const or volatile still
// counts as a pointer.
bool isPointer(CgNode *n) {
  if (n == nullptr) return false;
  CgType *t = typeUnqual(n->t_type);
  return t != nullptr && t->t_item == T_PTR;
}

// The target type of a pointer node (its qualifier wrapper kept).
CgType *targetType(CgNode *n) { return typeSub(typeUnqual(n->t_type)); }

// One matching bit is enough. Only the outermost wrapper is read, so a type without a T_QUAL node
// on top has no qualifiers here.
bool qualHas(CgType *t, uint64_t bits) {
  return t != nullptr && t->t_item == T_QUAL && (t->t_qual & bits) != 0;
}
// Either const or far places an object in program memory as far as these predicates are concerned.
bool romQualified(CgType *t) { return qualHas(t, QUAL_CONST | QUAL_FAR); }
bool volatileQualified(CgNode *n) { return n != nullptr && qualHas(n->t_type, QUAL_VOLATILE); }

bool isStructType(CgType *t) {
  t = typeUnqual(t);
  return t != nullptr && t->t_item == T_STRUCT;
}

// Pointer-flag helpers over the point of a node's value.
CgPoint *pointOf(CgNode *n) { return n != nullptr ? n->t_point : nullptr; }

// A RAM flag is a particular bank, the access bank or the any-bank flag; the mixed and code
// pointer tests are built on this one question.
bool ramFlag(CgPoint *p) {
  return pf_has_any_bank(p) || pf_has(p, PF_ACCESS) || pf_has(p, PF_ANYBANK);
}

// The null flag is counted by pf_count like the others. A pointer flagged with bank 0 and PF_NULL
// counts 2 and yields 1 here, so it can still be treated as a bank 0 pointer.
uint32_t flagsBesideNull(CgPoint *p) { return pf_count(p) - (pf_has(p, PF_NULL) ? 1 : 0); }

// The flag set must be exactly PF_NULL: an empty set fails, and so does null together with a real
// target kind.
bool onlyNull(CgPoint *p) { return pf_count(p) == 1 && pf_has(p, PF_NULL); }

// PF_CODEM must be there, with no RAM flag and none of the five flags below. PF_NULL is not in
// that list, so a code pointer that may also be null passes.
bool codeOnly(CgPoint *p) {
  if (ramFlag(p) || !pf_has(p, PF_CODEM)) return false;
  for (uint32_t f : {PF_INSTRINVAR, PF_STACKVAR, PF_SECCONST, PF_WARNED, PF_FAR})
    if (pf_has(p, f)) return false;
  return true;
}

bool ptrOfSize(CgNode *n, uint32_t size) { return sizeOf(n) == size && isPointer(n); }

// The test works by absence: no code and no far flag. A pointer with an empty flag set or only
// PF_NULL therefore passes, while a three-byte pointer never does.
bool ramAny(CgNode *n) {
  CgPoint *p = pointOf(n);
  return sizeOf(n) != 3 && isPointer(n) && p != nullptr && !pf_has(p, PF_CODEM) &&
         !pf_has(p, PF_FAR);
}

// Looser than codeOnly: PF_CODEM itself is not required, only a flag set that is not empty and
// holds no RAM flag.
bool codeAny(CgNode *n) {
  CgPoint *p = pointOf(n);
  if (!isPointer(n) || p == nullptr) return false;
  // A pointer known only as null, with exactly one entry in its target set, is not taken for a
  // code pointer.
  if (onlyNull(p) && p->p_targets != nullptr && ptrset_size(p->p_targets) == 1) return false;
  return pf_count(p) != 0 && !ramFlag(p);
}

bool farOnly(CgPoint *p) { return p != nullptr && pf_has_only(p, PF_FAR); }

// The bit width of constants: 64 with long long, else 32.
uint32_t valueWidth(void) { return longLongEnabled() ? 64 : 32; }

// Cuts a value to the bytes of the node. The complement of 0x7F is 0xFFFFFFFFFFFFFF80 in 64 bits,
// and only the cut to one byte leaves the single bit 0x80. Sizes 0 and 8 or more leave the value
// whole.
uint64_t reduced(CgNode *n, uint64_t v) {
  uint32_t s = sizeOf(n);
  return s >= 8 || s == 0 ? v : v & sizeMask(s);
}

// The single set bit of v within the width, or -1; the top value (only
// the width's top bit) counts as that bit.
int singleBit(uint64_t v) {
  uint32_t width = valueWidth();
  // The cut drops sign extension. With a width of 32, -2147483648 is 0xFFFFFFFF80000000 and
  // becomes 0x80000000, which is bit 31. At width 64 the step is skipped, since a shift by 64 is
  // undefined.
  if (width < 64) v &= (uint64_t{1} << width) - 1;
  // v & (v - 1) clears the lowest set bit, so anything left over means that more than one bit was
  // set.
  if (v == 0 || (v & (v - 1)) != 0) return -1;
  return __builtin_ctzll(v);
}

// Tells whether the single set bit lies in the byte that starts at lowBit. With lowBit 8 the value
// 0x400 is bit 10 and passes. The -1 of singleBit fails for any lowBit of 0 or more.
bool oneBitIn(uint64_t v, int lowBit) {
  int b = singleBit(v);
  return b >= lowBit && b < lowBit + 8;
}

// Unlike singleBit this does not cut the value to the constant width, so a sign-extended negative
// value such as 0xFFFFFFFF80000000 fails.
bool powerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A symbol's byte address (bit objects have bit addresses).
uint32_t byteAddress(CgSymbol *s) {
  uint64_t a = s->s_absaddr;
  // Eight bit addresses share a byte: bit address 0x7C05 is bit 5 of byte 0xF80.
  if (typeIsBit(s->s_type)) a >>= 3;
  return static_cast<uint32_t>(a);
}

// A bank counts only when the chip's mask has the matching bit, so on a chip with neither bit set
// this is false for every bank.
bool errataBank(int32_t bank) {
  uint64_t e = kor18_errataMask();
  return (bank == 15 && (e & ERRATA_BSR15)) || (bank == 63 && (e & ERRATA_BSR63));
}

// Passing this test is what allows callers to read n->t_sym without a further check.
bool isId(CgNode *n) { return n != nullptr && n->t_op == ID && n->t_sym != nullptr; }

// For predicates that make sense only on an identifier. The node is tested again after the
// assertion, so an ID without a symbol gives false. The node itself must not be null.
bool assertId(CgNode *n) {
  DB_ASSERT(n->t_op == ID);
  return isId(n);
}

// The result is either a bank number or one of the markers BANK_ACCESS, BANK_MULTI and
// BANK_UNKNOWN, which callers must tell apart before treating it as a number.
int32_t objectBank(CgNode *n) { return bank_ofNode(n, 0, true); }

// The bit-field member of a node, found down the left operands.
CgSymbol *bitfieldMember(CgNode *n) {
  while (n != nullptr) {
    if (n->t_op == BITFIELD) return n->t_bitfield;
    // Only operators marked unary or binary have a left operand to follow, so the walk ends at a
    // leaf before t_left is read.
    if ((dopetab[n->t_op] & (UNARY | BINARY)) == 0) return nullptr;
    n = n->t_left;
  }
  return nullptr;
}

// Without a bit-field member the width is 0, which makes the exact-width tests and the lower-bound
// tests on bit fields false.
uint32_t bitfieldWidth(CgNode *n) {
  CgSymbol *m = n != nullptr && n->t_op == BITFIELD ? n->t_bitfield : bitfieldMember(n);
  return m != nullptr ? m->s_bitwidth : 0;
}

bool isConst(CgNode *n) { return n->t_op == CONST; }

// The operator is not checked, so the answer means something only for a node whose t_val holds a
// value.
bool valueIs(CgNode *n, int64_t v) { return n->t_val == v; }

// Conversion tests: the node is the result, its left operand the value.
bool conv(CgNode *n, uint32_t size, uint32_t fromSize, bool floatsOut) {
  CgNode *l = n->t_left;
  if (l == nullptr) return false;
  // With floatsOut set, a float on either side rejects the conversion. Callers that pass false
  // apply their own float rule, as KP_DOUBLE_TO_TRI does by requiring floats on both sides.
  if (floatsOut && (isFloat(n) || isFloat(l))) return false;
  return sizeOf(n) == size && sizeOf(l) == fromSize;
}

// The class of the source decides between sign and zero extension, so it must match exactly. The
// result may be signed or unsigned but not a float.
bool convFromClass(CgNode *n, uint32_t size, uint32_t fromSize, uint8_t cls) {
  CgNode *l = n->t_left;
  return l != nullptr && !isFloat(n) && sizeOf(n) == size && sizeOf(l) == fromSize &&
         classOf(l) == cls;
}

// Checks that the source of an assignment or push fits the destination size. The source is the
// right operand of ASSIGN but the left operand of OP_PUSH; other operators pass untested.
bool okPtrAssign(CgNode *n, bool srcNull) {
  CgNode *src = n->t_op == ASSIGN ? n->t_right : n->t_op == OP_PUSH ? n->t_left : nullptr;
  if (n->t_op != ASSIGN && n->t_op != OP_PUSH) return true;
  if (src == nullptr) return false;
  uint32_t d = sizeOf(n), s = sizeOf(src);
  // A source of size 0 has no type or no size to compare, and it is accepted like an equal size.
  if (s == d || s == 0) return true;
  // Narrowing is allowed only for a source that is known to be nothing but null. With d = 2 and s
  // = 3, a null-only source passes when srcNull is set, and any other fails.
  if (srcNull && d < s) return onlyNull(pointOf(src));
  return false;
}

// Integer constants compare t_val, float constants t_fval. Only four-byte floats get the exponent
// test below; other sizes must equal 0.0 exactly.
bool isZero(CgNode *n) {
  if (n->t_op == FCONST) {
    if (sizeOf(n) == 4) {
      float f = static_cast<float>(n->t_fval);
      uint32_t bits;
      // Copying the bytes is the defined way to read a float's bit pattern; a pointer cast would
      // break the aliasing rules.
      memcpy(&bits, &f, sizeof bits);
      // Bits 23 to 30 are the exponent. When they are 0 the number is zero or denormal, so 1e-40
      // counts as zero while 1.0, with exponent 127, does not.
      return ((bits >> 23) & 0xFF) == 0 || n->t_fval == 0.0;
    }
    return n->t_fval == 0.0;
  }
  return n->t_val == 0;
}

// x = x op y, x = y op x, and the shifts of a single-bit assignment.
bool sameId(CgNode *a, CgNode *b) { return isId(a) && isId(b) && a->t_sym == b->t_sym; }

// Matches a one-byte assignment x = (x << k) op y or x = (x >> k) op y, where both x are the same
// symbol. The right operand y then decides whether the shape is usable.
bool bsfShift(CgNode *n) {
  if (sizeOf(n) != 1 || !isId(n->t_left) || n->t_right == nullptr) return false;
  CgNode *shift = n->t_right->t_left;
  if (shift == nullptr) return false;
  bool left = shift->t_op == opFromToken("<<");
  if (!left && shift->t_op != opFromToken(">>")) return false;
  if (!sameId(shift->t_left, n->t_left)) return false;
  CgNode *rr = n->t_right->t_right;
  if (rr == nullptr) return true;
  // The constant must be the bit at the end the shift vacates: bit 0 for a left shift, bit 7 of
  // the byte (0x80) for a right shift.
  if (rr->t_op == CONST) return rr->t_val == (left ? 1 : 0x80);
  // A converted value is accepted only with a left shift.
  if (rr->t_op == CONV) return left;
  return true;
}

// An absolute bit object in the access bank qualifies. When symIsMintvg holds for the current
// function, the symbol's space must also carry flag 0x4, and a symbol without a space fails.
bool ispCommonBit(CgNode *n) {
  if (!typeIsBit(n->t_type) || !isId(n) || !(n->t_sym->s_flags & ABSADDR)) return false;
  if (!mach_inAccessBank(byteAddress(n->t_sym))) return false;
  if (!symIsMintvg(cg_run.curFunc)) return true;
  CgVarspace *vs = n->t_sym->s_space;
  return vs != nullptr && (vs->v_flags & 0x4) != 0;
}

// Three cases: without an absolute address the storage class decides; an absolute bit outside the
// access bank passes unless its bank has the erratum; an absolute bit inside the access bank needs
// static storage again.
bool isQBit(CgNode *n) {
  if (!typeIsBit(n->t_type) || !isId(n)) return false;
  CgSymbol *s = n->t_sym;
  bool staticStorage = s->s_storage == ST_GLOBAL || s->s_storage == ST_STATIC;
  if (!(s->s_flags & ABSADDR)) return staticStorage;
  uint32_t a = byteAddress(s);
  // The bank is the address above its low eight bits, so 0xF38 lies in bank 15 and 0x3F20 in bank
  // 63.
  if (!mach_inAccessBank(a)) return !errataBank(static_cast<int32_t>(a >> 8));
  return staticStorage;
}

// For an absolute bit outside the access bank, exactly one of this test and isQBit holds. Keep the
// two in step when either changes.
bool isBsr1563Bit(CgNode *n) {
  if (!typeIsBit(n->t_type) || !isId(n) || !(n->t_sym->s_flags & ABSADDR)) return false;
  uint32_t a = byteAddress(n->t_sym);
  return !mach_inAccessBank(a) && errataBank(static_cast<int32_t>(a >> 8));
}

bool transbank(CgNode *n, bool errataOnly) {
  if (!assertId(n) || !mach_isRamObject(n)) return false;
  int32_t b = objectBank(n);
  // An erratum bank answers true for both callers; objects with several or unknown banks count
  // only when errataOnly is false.
  if (errataBank(b)) return true;
  return !errataOnly && (b == BANK_MULTI || b == BANK_UNKNOWN);
}

// Two separate ways to qualify: a mixed pointer on a chip whose c_romtop is below 0xFFFF, or a
// two-byte far pointer without the code flag that has one of the flags listed at the end. A mixed
// pointer that fails the first test also fails the second, because it carries PF_CODEM.
bool tblptruZero(CgNode *n) {
  if (kor18_isMixed16Ptr(n) && cg_run.chip != nullptr && cg_run.chip->c_romtop < 0xFFFF)
    return true;
  CgPoint *p = pointOf(n);
  if (!ptrOfSize(n, 2) || p == nullptr) return false;
  if (!pf_has(p, PF_FAR) || pf_has(p, PF_CODEM)) return false;
  return pf_has_bank(p, 0) || pf_has(p, PF_ANYBANK) || pf_has(p, PF_ACCESS) ||
         pf_has(p, PF_WARNED) || pf_has(p, PF_NULL);
}

bool stkidInRange(CgNode *n) {
  if (!assertId(n)) return false;
  int32_t off = n->t_sym->s_offset + mach_frameBaseOffset(n->t_sym);
  // The sum is cut to 16 signed bits before the range check, so 65520 becomes -16 and passes. The
  // accepted range is that of a signed byte.
  int16_t v = static_cast<int16_t>(off);
  return v >= -128 && v <= 127;
}

// True for the current function's own parameter area symbol, or for a parameter that belongs to
// another function. A named parameter of the current function is not a base unless it is that area
// symbol.
bool isParamBase(CgNode *n) {
  CgSymbol *fn = cg_run.curFunc;
  if (!isId(n) || fn == nullptr) return false;
  CgSymbol *s = n->t_sym;
  if (s == funcParamAreaSym(fn)) return true;
  return s->s_owner != nullptr && s->s_owner != fn && s->s_storage == ST_PARAM;
}

}  // namespace

bool mach_inAccessBank(uint32_t address) {
  chip_info *ci = cg_run.chip;
  // Without a chip no address is known to be in the access bank, so callers take the path for
  // ordinary banked addresses.
  if (ci == nullptr) return false;
  return chip_inCommon(ci, address) || chip_inSfrCommon(ci, address);
}

// Storage is examined before the type: a parameter, automatic or area symbol is in RAM even if it
// is declared const.
bool mach_isRamObject(CgNode *id) {
  DB_ASSERT(id != NULL);
  DB_ASSERT(id->t_op == ID);
  if (!isId(id)) return false;
  CgSymbol *s = id->t_sym;
  if (s->s_storage == ST_PARAM || s->s_storage == ST_AUTO || (s->s_flags & SF_AREA)) return true;
  // For the remaining symbols a const or far qualifier means program memory, and a function type
  // is excluded below. A symbol without a type counts as RAM.
  if (romQualified(s->s_type)) return false;
  CgType *t = typeUnqual(s->s_type);
  return t == nullptr || t->t_item != T_FTN;
}

// Gives the operand size to use for a two-pointer operation, or 0 when there is none.
// KP_OK_PTR_ZOP relies on that 0 to reject the node.
uint32_t mach_ptrOpSize(CgNode *node) {
  DB_ASSERT(node != NULL && node->t_left != NULL && node->t_right != NULL);
  if (node == nullptr || node->t_left == nullptr || node->t_right == nullptr) return 0;
  uint32_t l = sizeOf(node->t_left), r = sizeOf(node->t_right);
  if (l == r) return l;
  CgNode *larger = l > r ? node->t_left : node->t_right;
  // The smaller size is used only if the larger pointer does not mix null with other flags. For
  // sizes 3 and 2 the result is 2 if the three-byte side passes, else 0.
  return kor18_isNotNullMixedPtr(larger) ? (l < r ? l : r) : 0;
}

// The pointer may also be null: flagsBesideNull leaves out PF_NULL, and bank 0 must be the one
// flag that remains.
bool kor18_isBank0Ptr8(CgNode *n) {
  CgPoint *p = pointOf(n);
  return ptrOfSize(n, 1) && p != nullptr && flagsBesideNull(p) == 1 && pf_has_bank(p, 0);
}

bool kor18_isCodePtr(CgNode *n, uint32_t size) {
  CgPoint *p = pointOf(n);
  return ptrOfSize(n, size) && p != nullptr && codeOnly(p);
}

// Defined by the absence of code and far flags, so a two-byte pointer with no flags at all counts
// as a data pointer.
bool kor18_isData16Ptr(CgNode *n) {
  CgPoint *p = pointOf(n);
  return ptrOfSize(n, 2) && p != nullptr && !pf_has(p, PF_CODEM) && !pf_has(p, PF_FAR);
}

// Needs both a code flag and a RAM flag, so the value may lead to either memory and its address
// alone does not tell which.
bool kor18_isMixed16Ptr(CgNode *n) {
  CgPoint *p = pointOf(n);
  return ptrOfSize(n, 2) && p != nullptr && pf_has(p, PF_CODEM) && ramFlag(p);
}

// PF_FAR alone is not enough; one of the code or constant flags must be present. Extra flags other
// than RAM ones do no harm, unlike in codeOnly.
bool kor18_isCode24Ptr(CgNode *n) {
  CgPoint *p = pointOf(n);
  if (!ptrOfSize(n, 3) || p == nullptr || ramFlag(p)) return false;
  return pf_has(p, PF_CODEM) || pf_has(p, PF_ABSCONST) || pf_has(p, PF_SECCONST);
}

bool kor18_isMixed24Ptr(CgNode *n) {
  if (!ptrOfSize(n, 3)) return false;
  CgPoint *p = pointOf(n);
  // A three-byte pointer about which nothing is known, or which is only null, is treated as mixed,
  // the case that assumes least about the memory it points to.
  if (p == nullptr || pf_count(p) == 0 || onlyNull(p)) return true;
  bool rom =
      pf_has(p, PF_CODEM) || pf_has(p, PF_FAR) || pf_has(p, PF_ABSCONST) || pf_has(p, PF_SECCONST);
  return rom && ramFlag(p);
}

// Fails only on the combination of PF_NULL with other flags; a pointer that is purely null passes.
// A true result also guarantees that n and its t_point are not null.
bool kor18_isNotNullMixedPtr(CgNode *n) {
  CgPoint *p = pointOf(n);
  return isPointer(n) && p != nullptr && !(pf_has(p, PF_NULL) && pf_count(p) > 1);
}

bool mach_evalPredicate(uint32_t predicate, CgNode *node) {
  CgNode *n = node;
  CgNode *l = n != nullptr ? n->t_left : nullptr;
  CgNode *r = n != nullptr ? n->t_right : nullptr;
  // A null node answers false to every predicate, even the negative ones such as KP_NOT_PTR and
  // KP_NONVOLATILE.
  if (n == nullptr) return false;
  // The range tests before the switch compute from the predicate number, so the numbers within
  // each range must stay consecutive and in order.
  if (predicate >= KP_BITOFF_0 && predicate <= KP_BITOFF_7) {
    CgSymbol *m = bitfieldMember(n);
    return m != nullptr && m->s_bitoff == predicate - KP_BITOFF_0;
  }
  if (predicate >= KP_ONEBIT_8 && predicate <= KP_ONEBIT_56)
    return oneBitIn(static_cast<uint64_t>(n->t_val),
                    8 * static_cast<int>(predicate - KP_ONEBIT_8 + 1));
  // The complement is cut to the node's size first. For a two-byte 0xFEFF it is 0x0100, bit 8,
  // which satisfies KP_ONEBITCOMP_8; uncut, the upper bits would all be set.
  if (predicate >= KP_ONEBITCOMP_8 && predicate <= KP_ONEBITCOMP_56)
    return oneBitIn(reduced(n, ~static_cast<uint64_t>(n->t_val)),
                    8 * static_cast<int>(predicate - KP_ONEBITCOMP_8 + 1));
  if (predicate >= KP_ONEBYTESET_0 && predicate <= KP_ONEBYTESET_3) {
    DB_ASSERT(n->t_op == CONST);
    uint32_t k = predicate - KP_ONEBYTESET_0;
    // All bits outside byte k must be clear. For k = 1 the value 0x1200 passes and 0x1234 fails; 0
    // passes for every k.
    return (reduced(n, static_cast<uint64_t>(n->t_val)) & ~(uint64_t{0xFF} << (8 * k))) == 0;
  }
  switch (predicate) {
    // type size and class of the node or an operand
    case KP_STRUCTURE:
      // the value a call returns lies in RAM whatever the qualifiers of
      // its declared type
      return (n->t_op == CALL || n->t_op == CALLZAP || !romQualified(n->t_type)) && sizeOf(n) > 4 &&
             nodeIsStruct(n);
    case KP_BIT_TYPE:
      return typeIsBit(n->t_type);
    case KP_ISPTR:
      return isPointer(n);
    case KP_LISPTR:
      return isPointer(l);
    case KP_NOT_PTR:
      return !isPointer(n);
    // A missing left operand counts as not being a pointer, so this is true for a leaf.
    case KP_LEFT_NOT_PTR:
      return !isPointer(l);
    case KP_WORD_OR_MORE:
      return sizeOf(n) > 1;
    case KP_NOTBYTE:
      return sizeOf(n) != 1;
    case KP_BYTE_VOLATILE:
      return sizeOf(n) == 1 && volatileQualified(n);
    case KP_NONVOLATILE:
      return !volatileQualified(n);
    // The size is that of the node, while the volatile test looks at its left operand.
    case KP_LBYTE_NONVOL:
      return sizeOf(n) == 1 && !volatileQualified(l);
    case KP_LWORD_NONVOL:
      return sizeOf(n) == 2 && !volatileQualified(l);
    case KP_LONG_NONVOL:
      return !volatileQualified(n) && !isFloat(n) && sizeOf(n) == 4;
    case KP_LLONG_NONVOL:
      return !volatileQualified(n) && !isFloat(n) && sizeOf(n) == 8;
    case KP_SIGNBYTE:
      return classOf(n) == ARITH_SIGNED && sizeOf(n) == 1;
    case KP_LSIGNBYTE:
      return l != nullptr && classOf(l) == ARITH_SIGNED && sizeOf(l) == 1;
    case KP_RSIGNBYTE:
      return r != nullptr && classOf(r) == ARITH_SIGNED && sizeOf(r) == 1;
    case KP_SIGNWORD:
      return classOf(n) == ARITH_SIGNED && sizeOf(n) == 2;
    case KP_LSIGNWORD:
      return l != nullptr && classOf(l) == ARITH_SIGNED && sizeOf(l) == 2;
    case KP_SIGNLONG:
      return classOf(n) == ARITH_SIGNED && sizeOf(n) == 4;
    case KP_SIGNLLONG:
      return classOf(n) == ARITH_SIGNED && sizeOf(n) == 8;
    case KP_UNSLLONG:
      return classOf(n) == ARITH_UNSIGNED && sizeOf(n) == 8;
    case KP_UNSWORD:
      return classOf(n) == ARITH_UNSIGNED && sizeOf(n) == 2;
    case KP_LUNSWORD:
      return l != nullptr && classOf(l) == ARITH_UNSIGNED && sizeOf(l) == 2;
    case KP_UNSLONG:
      return classOf(n) == ARITH_UNSIGNED && sizeOf(n) == 4;
    case KP_SIGNED:
      return classOf(n) == ARITH_SIGNED;
    case KP_LSIGNED:
      return l != nullptr && classOf(l) == ARITH_SIGNED;
    case KP_UNSIGNED:
      return pred_UNSIGNED(n);
    case KP_LUNSIGNED:
      return l != nullptr && pred_UNSIGNED(l);
    case KP_UNSBYTE:
      return pred_UNSBYTE(n);
    case KP_LUNSBYTE:
      return pred_UNSBYTE(l);
    case KP_RUNSBYTE:
      return pred_UNSBYTE(r);
    case KP_ISFLOAT:
      return isFloat(n);
    case KP_LISFLOAT:
      return l != nullptr && isFloat(l);
    case KP_RISFLOAT:
      return r != nullptr && isFloat(r);
    case KP_NOTFLOAT:
      return !isFloat(n);
    // Float kinds are told apart by size alone: four bytes here, three bytes for KP_TRIFLOAT.
    case KP_ISDOUBLE:
      return isFloat(n) && sizeOf(n) == 4;
    case KP_LISDOUBLE:
      return l != nullptr && isFloat(l) && sizeOf(l) == 4;
    case KP_TRIFLOAT:
      return isFloat(n) && sizeOf(n) == 3;
    case KP_SHLONG:
      return sizeOf(n) == 3 && !isFloat(n);
    case KP_TRIPTR:
      return ptrOfSize(n, 3);
    case KP_ANY_16_PTR:
      return ptrOfSize(n, 2);
    case KP_LBYTE:
      return sizeOf(l) == 1;
    case KP_LWORD:
      return sizeOf(l) == 2;
    case KP_LTRIWORD:
      return sizeOf(l) == 3;
    case KP_LUNSTRIWORD:
      return sizeOf(l) == 3 && classOf(l) == ARITH_UNSIGNED;
    case KP_LSIGNTRIWORD:
      return sizeOf(l) == 3 && classOf(l) == ARITH_SIGNED;
    case KP_RBYTE:
      return sizeOf(r) == 1;
    case KP_RWORD:
      return sizeOf(r) == 2;
    case KP_OK_PTR_COMPARE:
    case KP_SAMESIZE:
      return l != nullptr && r != nullptr && sizeOf(l) == sizeOf(r);
    // The size is that of the left operand, and both bounds are included.
    case KP_OBJ_5_TO_128:
      return sizeOf(l) >= 5 && sizeOf(l) <= 128;
    case KP_OBJ_5_TO_256:
      return sizeOf(l) >= 5 && sizeOf(l) <= 256;
    case KP_OBJ_LARGERTHAN_4:
      return sizeOf(n) > 4;
    case KP_OBJ_LARGERTHAN_256:
      return sizeOf(n) > 256;
    case KP_BYTESTRUCT:
      return nodeIsStruct(n) && sizeOf(n) == 1;
    case KP_SMALLSTRUCT:
      return nodeIsStruct(n) && sizeOf(n) < 5;
    case KP_NEAR_STRUCTURE:
      return qualHas(n->t_type, QUAL_NEAR) && sizeOf(n) > 4 && nodeIsStruct(n);
    case KP_PTR_TO_STRUCT:
      return isPointer(n) && isStructType(targetType(n));
    case KP_IS_BOOLEAN_BIT:
      return typeIsBit(n->t_type) ||
             (n->t_op == BITFIELD && n->t_bitfield != nullptr && n->t_bitfield->s_bitwidth == 1);
    // Decided by the declared qualifiers of the target type, not by the pointer flags that
    // kor18_isData16Ptr and the tests like it use.
    case KP_ISRAM_PTR:
      return isPointer(n) && !romQualified(targetType(n));
    case KP_LISRAM_PTR:
      return ptrOfSize(l, 2) && !romQualified(targetType(l));
    case KP_LISNEAR_PTR:
      return ptrOfSize(l, 1) && qualHas(targetType(l), QUAL_NEAR);
    case KP_HAS_RETURN_REG:
      // The level is checked before it is used as an index, so t_ret is never read at 9 or beyond.
      return n->t_nlevel < 9 && n->t_ret[n->t_nlevel] != 0;

    // conversions
    case KP_LONG_TO_WORD:
      return conv(n, 2, 4, false) && !isFloat(l);
    case KP_LLONG_TO_WORD:
      return conv(n, 2, 8, false) && !isFloat(l);
    case KP_LLONG_TO_LONG:
      return conv(n, 4, 8, true);
    // A conversion to _Bool is no narrowing: every value other than 0
    // becomes 1, so it never takes the low byte.
    case KP_LONG_TO_BYTE:
      return conv(n, 1, 4, false) && !isFloat(l) && !isBoolType(n->t_type);
    case KP_LLONG_TO_BYTE:
      return conv(n, 1, 8, false) && !isFloat(l) && !isBoolType(n->t_type);
    case KP_TRI_TO_BYTE:
      return conv(n, 1, 3, false) && !isFloat(l) && !isBoolType(n->t_type);
    case KP_WORD_TO_BYTE:
      return conv(n, 1, 2, false) && !isBoolType(n->t_type);
    case KP_TRI_TO_WORD:
      return conv(n, 2, 3, false) && !isFloat(l);
    // Floats are rejected on both sides; the float conversion from four to three bytes is
    // KP_DOUBLE_TO_TRI.
    case KP_LONG_TO_TRI:
      return conv(n, 3, 4, true);
    case KP_LLONG_TO_TRI:
      return conv(n, 3, 8, true);
    // The const or far qualifier is looked for on the result type itself, not on the type it
    // points to.
    case KP_LONG_TO_FARPTR:
      return !isFloat(n) && romQualified(n->t_type) && conv(n, 3, 4, false);
    case KP_LLONG_TO_FARPTR:
      return !isFloat(n) && romQualified(n->t_type) && conv(n, 3, 8, false);
    case KP_DOUBLE_TO_TRI:
      return isFloat(n) && isFloat(l) && conv(n, 3, 4, false);
    case KP_TRI_TO_DOUBLE:
      return isFloat(n) && isFloat(l) && conv(n, 4, 3, false);
    case KP_TRI_TO_LONG:
      return conv(n, 4, 3, true);
    case KP_TRI_TO_LLONG:
      return conv(n, 8, 3, true);
    case KP_UNSWORD_TO_TRI:
      return convFromClass(n, 3, 2, ARITH_UNSIGNED);
    case KP_SIGNWORD_TO_TRI:
      return convFromClass(n, 3, 2, ARITH_SIGNED);
    case KP_UNSBYTE_TO_TRI:
      return !isFloat(n) && sizeOf(n) == 3 && pred_UNSBYTE(l);
    case KP_SIGNBYTE_TO_TRI:
      return convFromClass(n, 3, 1, ARITH_SIGNED);
    case KP_SIGNBYTE_TO_LONG:
      return convFromClass(n, 4, 1, ARITH_SIGNED);
    case KP_SIGNWORD_TO_LONG:
      return convFromClass(n, 4, 2, ARITH_SIGNED);
    case KP_UNSWORD_TO_LONG:
      return convFromClass(n, 4, 2, ARITH_UNSIGNED);
    case KP_SIGNBYTE_TO_LLONG:
      return convFromClass(n, 8, 1, ARITH_SIGNED);
    case KP_SIGNWORD_TO_LLONG:
      return convFromClass(n, 8, 2, ARITH_SIGNED);
    case KP_SIGNLONG_TO_LLONG:
      return convFromClass(n, 8, 4, ARITH_SIGNED);
    case KP_UNSWORD_TO_LLONG:
      return convFromClass(n, 8, 2, ARITH_UNSIGNED);
    case KP_UNSLONG_TO_LLONG:
      return convFromClass(n, 8, 4, ARITH_UNSIGNED);
    // The result must be strictly wider than the operand, so a conversion between equal sizes
    // never matches.
    case KP_UNSCONV:
      return l != nullptr && sizeOf(n) > sizeOf(l) && pred_UNSIGNED(l) && !isFloat(n);
    case KP_UNSCONV_NOT_PTR:
      return !isPointer(n) && l != nullptr && sizeOf(n) > sizeOf(l) && pred_UNSIGNED(l) &&
             !isFloat(n);
    case KP_SIGNCONV:
      return l != nullptr && sizeOf(n) > sizeOf(l) && sizeOf(l) == 1 &&
             classOf(l) == ARITH_SIGNED && !isFloat(n);
    case KP_SAFE_UNSCOV_BYTE_TO_WORD:
      if (l == nullptr) return false;
      // For a plain result it is enough that the source is not signed. For a pointer result the
      // flags of the source decide instead.
      if (!isptr(n)) return classOf(l) != ARITH_SIGNED;
      return kor18_isNotNullMixedPtr(l) || kor18_isBank0Ptr8(l);
    case KP_NONPTR_TO_PTR:
      return isPointer(n) && l != nullptr && !isPointer(l);
    case KP_PTR_TO_NONPTR:
      return l != nullptr && sizeOf(n) == sizeOf(l) && isPointer(l);
    case KP_TRIPTR_TO_NONPTR:
      return ptrOfSize(l, 3);
    case KP_OK_PTR_CONV:
      // A byte converted to _Bool is no conversion in place either: every
      // value other than 0 becomes 1.
      if (l == nullptr || sizeOf(n) != sizeOf(l)) return false;
      if (isBoolType(n->t_type) && !isBoolType(l->t_type)) return false;
      return !(isFloat(n) && !isFloat(l));
    case KP_SAMESAME: {
      if (l == nullptr || sizeOf(n) != sizeOf(l)) return false;
      if (isFloat(n) || isFloat(l) || classOf(n) == ARITH_VOID || classOf(l) == ARITH_VOID)
        return false;
      // Two plain values of equal size are interchangeable. A pointer matches only another pointer
      // with the same flags, so a pointer paired with a plain value falls through to false.
      if (!isPointer(n) && !isPointer(l)) return true;
      return isPointer(n) && isPointer(l) && n->t_point != nullptr && l->t_point != nullptr &&
             pf_same(n->t_point, l->t_point);
    }
    // A left shift brings in zeros whatever the class; any other operator needs an unsigned or
    // _Bool byte for that.
    case KP_ZFILL_BYTE_SHIFT:
      return sizeOf(n) == 1 && (classOf(n) == ARITH_UNSIGNED || isBoolType(n->t_type) ||
                                n->t_op == opFromToken("<<") || n->t_op == opFromToken("=<<"));

    // constants
    case KP_ISZERO:
      return isZero(n);
    case KP_SMALLCONST:
      return isConst(n) && n->t_val >= 0 && n->t_val <= 255;
    // Zero is left out of the range, unlike in KP_SMALLCONST.
    case KP_WORDCONST:
      return n->t_val >= 1 && n->t_val <= 0xFFFF;
    case KP_ONE_TO_THREE:
      return n->t_val >= 1 && n->t_val <= 3;
    case KP_SMALLNEG:
      return n->t_val >= -256 && n->t_val <= -1;
    case KP_POSITIVE:
      return n->t_val >= 0;
    case KP_EVENCONST:
      return (n->t_val & 1) == 0;
    case KP_LOWFF:
      return (n->t_val & 0xFF) == 0xFF;
    // Passes when every set bit lies in bits 8 to 15, so 0x1200 matches and so does 0.
    case KP_SECONDBYTE:
      return (static_cast<uint64_t>(n->t_val) & ~uint64_t{0xFF00}) == 0;
    case KP_THIRDBYTE:
      return (static_cast<uint64_t>(n->t_val) & ~uint64_t{0xFF0000}) == 0;
    case KP_FOURTHBYTE:
      return (static_cast<uint64_t>(n->t_val) & ~uint64_t{0xFF000000}) == 0;
    case KP_EIGHTHBYTE:
      return (static_cast<uint64_t>(n->t_val) & ~(uint64_t{0xFF} << 56)) == 0;
    case KP_BYTE_FF:
      return valueIs(n, 0xFF);
    case KP_BYTE_FF00:
      return valueIs(n, 0xFF00);
    case KP_BYTE256:
      return valueIs(n, 0x100);
    case KP_BYTE65536:
      return valueIs(n, 0x10000);
    case KP_BYTE16777216:
      return valueIs(n, 0x1000000);
    case KP_HEX80:
      return valueIs(n, 0x80);
    case KP_HEX8000:
      return valueIs(n, 0x8000);
    case KP_MINUSONE:
      return valueIs(n, -1);
    // Unlike KP_MINUSONE this works within the node's size: in a one-byte node 0xFF plus 1 is
    // 0x100, which is cut to 0, so 0xFF counts as -1.
    case KP_MINUS_ONE:
      return reduced(n, static_cast<uint64_t>(n->t_val) + 1) == 0;
    case KP_ISONE:
      return valueIs(n, 1);
    case KP_ISTWO:
      return valueIs(n, 2);
    case KP_ISTHREE:
      return valueIs(n, 3);
    case KP_FOUR:
      return valueIs(n, 4);
    case KP_FIVE:
      return valueIs(n, 5);
    case KP_SIX:
      return valueIs(n, 6);
    case KP_SEVEN:
      return valueIs(n, 7);
    case KP_EIGHT:
      return valueIs(n, 8);
    case KP_ISTEN:
      return valueIs(n, 10);
    case KP_TWELVE:
      return valueIs(n, 12);
    case KP_FIFTEEN:
      return valueIs(n, 15);
    case KP_SIXTEEN:
      return valueIs(n, 16);
    case KP_TWENTYTHREE:
      return valueIs(n, 23);
    case KP_TWENTYFOUR:
      return valueIs(n, 24);
    case KP_THIRTYONE:
      return valueIs(n, 31);
    case KP_THIRTYTWO:
      return valueIs(n, 32);
    case KP_FORTY:
      return valueIs(n, 40);
    case KP_FORTYEIGHT:
      return valueIs(n, 48);
    case KP_FIFTYFIVE:
      return valueIs(n, 55);
    case KP_FIFTYSIX:
      return valueIs(n, 56);
    case KP_SIXTYTHREE:
      return valueIs(n, 63);
    case KP_SIXTYFOUR:
      return valueIs(n, 64);
    case KP_ONETWENTYSEVEN:
      return valueIs(n, 127);
    case KP_ONETWENTYEIGHT:
      return valueIs(n, 128);
    case KP_POWER_OF_TWO:
      return powerOfTwo(static_cast<uint64_t>(n->t_val));
    // Adding 1 turns a run of low ones into a power of two, as 7 becomes 8. The value 0 passes,
    // since it becomes 1, and -1 fails, since it becomes 0.
    case KP_ONE_LESS_POWER_OF_TWO:
      return powerOfTwo(static_cast<uint64_t>(n->t_val) + 1);
    case KP_PUSHSPACE_USES_W:
      return n->t_op == OP_PUSHSP && n->t_val > 4;

    // single bits
    case KP_ONEBIT:
      return singleBit(static_cast<uint64_t>(n->t_val)) >= 0;
    case KP_TWOBIT: {
      uint64_t v = static_cast<uint64_t>(n->t_val);
      uint32_t width = valueWidth();
      // Bits above the width rule the value out, which includes a sign-extended negative when the
      // width is 32.
      if (width < 64 && (v >> width) != 0) return false;
      // The top bit alone and values of 0 or less are rejected before counting, so the count sees
      // only positive values: 0x81 has two bits and passes.
      if (v == uint64_t{1} << (width - 1) || n->t_val <= 0) return false;
      return __builtin_popcountll(v) == 2;
    }
    // The complement is taken within the node's size: a one-byte 0xFB leaves 0x04, a single bit.
    case KP_ONEBITCOMP:
      return singleBit(reduced(n, ~static_cast<uint64_t>(n->t_val))) >= 0;

    // pointers
    case KP_DATA_16_PTR:
      return kor18_isData16Ptr(n);
    case KP_BANK0_8_PTR:
      return kor18_isBank0Ptr8(n);
    case KP_RIGHT_BANK0_8_PTR:
      return kor18_isBank0Ptr8(r);
    case KP_CODE_8_PTR:
      return kor18_isCodePtr(n, 1);
    case KP_RIGHT_CODE_8_PTR:
      return kor18_isCodePtr(r, 1);
    case KP_CODE_16_PTR:
      return kor18_isCodePtr(n, 2);
    case KP_CODE_24_PTR:
      return kor18_isCode24Ptr(n);
    case KP_MIXED_16_PTR:
      return kor18_isMixed16Ptr(n);
    case KP_MIXED_24_PTR:
      return kor18_isMixed24Ptr(n);
    case KP_CODE_PTR:
      return codeAny(n);
    case KP_LEFT_CODE_PTR:
      return codeAny(l);
    case KP_ANY_RAM_PTR:
      return ramAny(n);
    case KP_RIGHT_ANY_RAM_PTR:
      return ramAny(r);
    case KP_FAR_PTR:
      return isPointer(n) && farOnly(pointOf(n));
    case KP_FAR_16_PTR:
      return ptrOfSize(n, 2) && farOnly(pointOf(n));
    case KP_FAR_24_PTR:
      return ptrOfSize(n, 3) && farOnly(pointOf(n));
    // Reads the far qualifier of a constant's target type; KP_FAR_PTR and its sized forms read the
    // pointer flags instead.
    case KP_ISFAR:
      return isConst(n) && isPointer(n) && qualHas(targetType(n), QUAL_FAR);
    // kor18_isNotNullMixedPtr must come first, since its success is what makes the reads through
    // r->t_point valid.
    case KP_R_NULL_PTR:
      return kor18_isNotNullMixedPtr(r) && r->t_point->p_targets != nullptr &&
             ptrset_size(r->t_point->p_targets) == 1;
    case KP_OK_PTR_ZOP:
      // Both operands are tested before the call because mach_ptrOpSize asserts that they exist.
      return l != nullptr && r != nullptr && mach_ptrOpSize(n) != 0;
    case KP_OK_PTR_ASSIGN:
      return okPtrAssign(n, false);
    case KP_OK_PTR_ASSIGN_SRC_NULL:
      return okPtrAssign(n, true);
    case KP_TBLPTRU_IS_ZERO:
      return tblptruZero(n);
    case KP_ISCODE:
      // A dereference is judged by the flags of the pointer it goes through, a symbol by its
      // storage and space, and a constant by its target type.
      if (n->t_op == STAR)
        return l != nullptr && l->t_point != nullptr && pf_has(l->t_point, PF_CODEM);
      if (isId(n)) {
        CgSymbol *s = n->t_sym;
        // Objects in a register, parameters and automatics are excluded first, so the space of
        // such a symbol is never consulted.
        if ((s->s_track & TR_REGCURRENT) || s->s_storage == ST_PARAM || s->s_storage == ST_AUTO)
          return false;
        // A function's code lies in program memory; its space is that of
        // its parameter area, which says nothing about its address.
        if (symIsFunction(s)) return true;
        CgVarspace *vs = symGetSpace(s);
        return vs != nullptr && vs->v_space == 0;
      }
      if (isConst(n)) return isPointer(n) && qualHas(targetType(n), QUAL_CONST);
      return false;

    // symbols, banks and bit objects
    case KP_NOOP:
      return isId(n) && symNameIs(n->t_sym, "___nop");
    case KP_BREAKPOINT:
      return isId(n) && symNameIs(n->t_sym, "___builtin_software_breakpoint");
    case KP_BDIVOP:
    case KP_BMODOP: {
      if (!assertId(n) || n->t_sym->s_callname == nullptr) return false;
      return strcmp(n->t_sym->s_callname, predicate == KP_BDIVOP ? "___lbdiv" : "___lbmod") == 0;
    }
    case KP_HASWREG:
      // Register number 1 is accepted either as a REG node or as a symbol that is currently marked
      // as held in that register.
      if (n->t_op == REG) return n->t_val == 1;
      return isId(n) && (n->t_sym->s_track & TR_INREG) && n->t_sym->s_reg == 1;
    case KP_NOT_REG_ON_LEFT:
      return l == nullptr || l->t_op != REG;
    case KP_ISWREG:
      return isId(n) && symNameIs(n->t_sym, "_WREG") && (n->t_sym->s_flags & ABSADDR) &&
             mach_inAccessBank(byteAddress(n->t_sym));
    case KP_STKID_IN_RANGE:
      return stkidInRange(n);
    case KP_REENT_CALL:
      return callHasTrack(n, TR_REENTRANT, false);
    case KP_RETV_ON_STACK: {
      if (n->t_op != CALL || l == nullptr) return false;
      CgSymbol *callee = nodeCallee(l);
      // A call whose callee cannot be determined answers false.
      return callee != nullptr && retvalParamBytes(callee) != 0;
    }
    case KP_REENT_VA_FUNC:
      // A named function is checked directly; a call through a pointer asks about the functions in
      // the pointer's target information.
      if (isId(n)) return n->t_sym->s_vastart && (n->t_sym->s_track & TR_REENTRANT);
      return n->t_op == STAR && l != nullptr && l->t_point != nullptr &&
             pointTargetsTrack(l->t_point, TR_REENTRANT, true);
    case KP_IS_PARAM_BASE:
      return isParamBase(n);
    case KP_NOT_VA_START:
      // The exact opposite of the KP_VA_START condition, but without marking the symbol. Change
      // both conditions together.
      return !isId(n) || !(n->t_sym->s_track & TR_NOREENT) || !symNameIs(n->t_sym, "___va_start");
    case KP_VA_START:
      if (!isId(n) || !(n->t_sym->s_track & TR_NOREENT) || !symNameIs(n->t_sym, "___va_start"))
        return false;
      // The mark is set only after every check has passed and is not cleared here, so merely
      // evaluating this predicate changes the symbol. Use KP_NOT_VA_START where that is not
      // wanted.
      n->t_sym->s_track |= TR_VA_START;
      return true;
    case KP_ABSFUNC:
      // The answer stays false until the pointer graph is completed, so the same node can answer
      // differently before and after that point.
      return isId(n) && (n->t_sym->s_flags & ABSADDR) && (n->t_sym->s_flags & SF_FAKE) &&
             n->t_sym->s_absaddr != 0 && cg_points.pointGraphCompleted;
    case KP_ISRAM:
      // Register and automatic objects are in RAM even when const, so they are settled before the
      // qualifiers are read.
      if (isId(n) && ((n->t_sym->s_track & TR_REGCURRENT) || n->t_sym->s_storage == ST_AUTO))
        return true;
      return !romQualified(n->t_type);
    case KP_ISCOMBIT:
      return ispCommonBit(n);
    case KP_ISQBIT:
      return isQBit(n);
    case KP_ISBSR1563BIT:
      return isBsr1563Bit(n);
    case KP_TRANSBANK_ID:
      return transbank(n, false);
    case KP_BSR1563_ERRATA_ID:
      return transbank(n, true);
    case KP_COMMON_ID:
      // Also false for the whole of a function for which symIsMintvg holds, even if the object
      // lies in the access bank.
      return assertId(n) && !symIsMintvg(cg_run.curFunc) && !pred_STACKID(n) &&
             mach_isRamObject(n) && objectBank(n) == BANK_ACCESS;
    case KP_INTRABANK_ID: {
      if (!assertId(n) || pred_STACKID(n) || !mach_isRamObject(n)) return false;
      int32_t b = objectBank(n);
      // What remains is an object with a definite place: one bank free of the erratum, or the
      // access bank.
      return !errataBank(b) && b != BANK_MULTI && b != BANK_UNKNOWN;
    }
    case KP_COMMON_HI_ID:
      // The access bank has two parts; an absolute address in the part that chip_inSfrCommon
      // recognises is required here.
      return assertId(n) && !pred_STACKID(n) && mach_isRamObject(n) &&
             objectBank(n) == BANK_ACCESS && (n->t_sym->s_flags & ABSADDR) &&
             cg_run.chip != nullptr && chip_inSfrCommon(cg_run.chip, byteAddress(n->t_sym));
    case KP_SAMEBANK: {
      DB_ASSERT(l != NULL && r != NULL);
      if (l == nullptr || r == nullptr) return false;
      int32_t a = objectBank(l), b = objectBank(r);
      // An access bank object needs no bank selection, so it goes with an object in any bank.
      if (a == BANK_ACCESS || b == BANK_ACCESS) return true;
      // BANK_MULTI on both sides does not mean the same bank, so equality is not enough there.
      return a == b && a != BANK_MULTI;
    }
    case KP_SAMEID:
      // Matches x = x op y; KP_X_EQ_CONST_OP_X is the mirrored form with x as the right operand of
      // the operator.
      return isId(l) && r != nullptr && sameId(l, r->t_left);
    case KP_X_EQ_CONST_OP_X:
      return isId(l) && r != nullptr && sameId(l, r->t_right);
    case KP_SAME_SUBTREES:
      return l != nullptr && r != nullptr && treeEqual(l, r);
    case KP_BSF_SHIFT:
      return bsfShift(n);
    case KP_SAME_NOTBIT: {
      if (l == nullptr || r == nullptr || r->t_left == nullptr || r->t_left->t_left == nullptr)
        return false;
      // The right side must be OP_NOT over a node whose left operand is a CONV. The bit-field
      // members found below the target and below that CONV are then compared by bit offset.
      if (r->t_op != OP_NOT || r->t_left->t_left->t_op != CONV) return false;
      CgSymbol *a = bitfieldMember(l), *b = bitfieldMember(r->t_left->t_left);
      return a != nullptr && b != nullptr && a->s_bitoff == b->s_bitoff;
    }

    // bit fields
    case KP_ONEBITF:
      return bitfieldWidth(n) == 1;
    case KP_BITF_3BIT:
    case KP_BITF_4BIT:
    case KP_BITF_5BIT:
    case KP_BITF_6BIT:
    case KP_BITF_7BIT:
      // One expression serves all five widths because their numbers are consecutive: KP_BITF_5BIT
      // is 2 above KP_BITF_3BIT and gives 2 + 3 = 5.
      return bitfieldWidth(n) == predicate - KP_BITF_3BIT + 3;
    case KP_BITF_GE_3BIT:
      return bitfieldWidth(n) > 2;
    case KP_BITF_GE_5BIT:
      return bitfieldWidth(n) > 4;

    // options and target state
    case KP_COMPILED_STACK:
      return (cg_run.data_stack_model & STACK_COMPILED) != 0;
    case KP_SPEED_OPTIM:
      return (cg_run.modeWord & cg_target.speedOptMode) != 0;
    case KP_OPTIM_3S_OR_LLONG:
      // Any one of the conditions is enough: a long long node, an optimization level above 1 with
      // the speed or space mode, the reentrant stack model, or a reentrant current function.
      return pred_LLONG(n) ||
             (cg_run.optLevel > 1 &&
              (cg_run.modeWord & (cg_target.speedOptMode | cg_target.spaceOptMode)) != 0) ||
             (cg_run.data_stack_model & STACK_REENTRANT) != 0 ||
             (cg_run.curFunc != nullptr && (cg_run.curFunc->s_track & TR_REENTRANT));
    case KP_SIDE_EFFECT:
      return (nodeSideEffects(n) & 3) != 0;
    case KP_TBLPTR_2:
      // An upper bound, not an exact size, so whenever this holds KP_TBLPTR_3 holds too.
      return mach_activeTblptrBytes() <= 2;
    case KP_TBLPTR_3:
      return mach_activeTblptrBytes() <= 3;
    default:
      break;
  }
  // Reached only for a number with no case above; it is reported by name and then treated as a
  // predicate that does not hold.
  alert_msg(msg::unknown_predicate, cg_predicateName(predicate));
  return false;
}
