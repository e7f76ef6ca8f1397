// types: construction, derivation, queries, sizes, balance and text of the
// code generator's type records.
#include "cg_type.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "cmode.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "mach.h"

CgTypeState cg_types;

namespace {

// Adds a new type to the store that keeps every type to the end of the
// process (a support-library list, which no destructor at exit releases).
void keepType(CgType *t) {
  // The list is made at the first type, so types can be built without a set-up call.
  if (cg_types.owned == nullptr) cg_types.owned = vec_new();
  vec_add(cg_types.owned, t);
}

// The basic types in table order, made by typeInitBasics.
std::vector<CgType *> &basicTypes() {
  static std::vector<CgType *> types;
  return types;
}

// Removes one wrapper and no more. The code here relies on a qualifier wrapper never holding
// another one; typeSize and typeArith raise an alert when they meet such a pair.
CgType *unwrapOnce(CgType *t) { return t != nullptr && t->t_item == T_QUAL ? t->t_sub : t; }

// A wrapper of the unwrapped t with the union of its bits and `bits`, even
// when that adds nothing (the form the derivations use).
CgType *addQualAlways(CgType *t, uint64_t bits) {
  // Merging into one new wrapper keeps wrappers from nesting. The wrapped type is shared and stays
  // untouched, while its inherited flags and alignment are copied up so that they can be read
  // without unwrapping, as typeCompatible does with TF_HAS_PTR.
  CgType *base = unwrapOnce(t);
  uint64_t old = typeQualBits(t);
  CgType *w = typeNew(T_QUAL);
  w->t_sub = base;
  w->t_qual = old | bits;
  w->t_bits = base != nullptr ? base->t_bits & TF_INHERITED : 0;
  w->t_align = base != nullptr ? base->t_align : 0;
  return w;
}

uint32_t dataPtrSize(void) {
  // On such targets a data pointer takes 2 bytes until the pointer graph is complete and 1 byte
  // after that. A type derived earlier keeps its old size until typeRederive or typeSizedForPoint
  // makes a new one.
  if (cg_target.plainPtrSizes) return cg_points.pointGraphCompleted ? 1 : 2;
  return mach_defaultCodePtrSize();
}

// The first qualifier entry of a letter that has bits.
const CgQualifier *qualEntryForLetter(char letter) {
  for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q)
    if (q->q_letter == letter && q->q_bits != 0) return q;
  return nullptr;
}

// Reads the encoding from the outside in: '*' and '(' wrap whatever the rest of the string yields,
// capitals add qualifiers, and a name ends the recursion through the symbol table. So "*c" is a
// pointer to the type named c. The argument whole is carried along for the alert text.
CgType *fromString(const char *s, const char *whole) {
  unsigned char c = static_cast<unsigned char>(*s);
  if (c == '*') return typeDerive(fromString(s + 1, whole), T_PTR);
  if (c == '(') return typeDerive(fromString(s + 1, whole), T_FTN);
  bool upper = c >= 'A' && c <= 'Z';
  // A capital followed by a digit starts a symbol name, and any other capital is a qualifier
  // letter. The loop below makes the same test, so it stops in front of the S of "S12".
  bool digitNext = isdigit(static_cast<unsigned char>(s[1])) != 0;
  if (upper && !digitNext) {
    uint64_t bits = 0;
    while (*s >= 'A' && *s <= 'Z' && !isdigit(static_cast<unsigned char>(s[1]))) {
      bits |= qualFromLetter(*s);
      ++s;
    }
    CgType *rest = fromString(s, whole);
    return typeAddQual(rest, bits);
  }
  if ((c >= 'a' && c <= 'z') || c == '_' || (upper && digitNext)) {
    CgSymbol *sym = symLookup(s);
    // A structure may be named before it is defined, for instance by a pointer inside itself. The
    // placeholder has size 0 and an empty member list, and being stored in the symbol it is the
    // record that later uses of the name receive.
    if (sym->s_class == 0 && s[0] == 'S' && isdigit(static_cast<unsigned char>(s[1]))) {
      sym->s_class = CLASS_SDECL;
      CgType *st = typeNew(T_STRUCT);
      st->t_tagsym = sym;
      const char *name = cache_printf("S%u", sym->s_serial);
      st->t_name = name;
      sym->s_basename = name;
      sym->s_callname = name;
      sym->s_type = st;
      return st;
    }
    if (sym->s_type != nullptr &&
        (sym->s_type == cg_types.t_llong || sym->s_type == cg_types.t_ullong)) {
      // Bit 0 of llMode permits 64-bit types and bit 1 records that one was used. Without
      // permission the type falls back to long or unsigned long with a single alert, so the caller
      // still gets a usable type.
      if ((cg_run.llMode & 1) == 0) {
        alert_msgOnce(msg::compiler_does_not_support_64_bit);
        return sym->s_type == cg_types.t_llong ? cg_types.t_long : cg_types.t_ulong;
      }
      cg_run.llMode |= 2;
    }
    if (sym->s_class != CLASS_EDECL && sym->s_class != CLASS_SDECL && sym->s_class != CLASS_TYPE)
      alert_msg(msg::bad_intermediate_code);
    return sym->s_type;
  }
  alert_msg(msg::unknown_type_string, whole);
  return nullptr;
}

// Appends one piece when it fits with its terminating zero.
bool put(const char *piece) {
  size_t n = strlen(piece);
  if (cg_types.textLen + n + 1 > sizeof cg_types.text) return false;
  memcpy(cg_types.text + cg_types.textLen, piece, n + 1);
  cg_types.textLen += static_cast<uint32_t>(n);
  return true;
}

const char *intWord(char letter) {
  switch (letter) {
    case 'c':
      return "char ";
    case 'i':
      return "int ";
    case 'l':
      return "long ";
    case 'o':
      return "long long ";
    case 's':
      return "short ";
    default:
      return nullptr;
  }
}

// The text of a wrapper's qualifier bits.
void putQualText(uint64_t bits) {
  if (bits == QUAL_MINTVG) return;
  // The whole set of bits must equal an entry, and the first such entry in table order gives the
  // name, ahead of the fixed names below.
  for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q)
    if (q->q_bits == bits) {
      put(q->q_name);
      return;
    }
  const uint64_t known[] = {cg_target.constQual, QUAL_VOLATILE, QUAL_FAR, QUAL_NEAR,
                            QUAL_INTERRUPT};
  const char *names[] = {"const", "volatile", "far", "near", "interrupt"};
  uint64_t knownBits = 0;
  for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
    if (bits == known[i]) {
      put(names[i]);
      return;
    }
    knownBits |= known[i];
  }
  if ((bits & ~knownBits) != 0) {
    char buf[40];
    // The leftover bits are printed in octal. 64 bits take at most 22 digits, so with the prefix,
    // the space and the final zero the text stays within buf.
    snprintf(buf, sizeof buf, "Q_0%llo ", static_cast<unsigned long long>(bits & ~knownBits));
    put(buf);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up

void typeInitBasics(void) {
  // Emptying the list keeps the rows lined up with the table if this runs again; records from an
  // earlier run stay in the owned store.
  basicTypes().clear();
  for (uint32_t i = 0; i < BasicTypeCount; ++i) {
    const CgBasicType &e = BasicTypeTable[i];
    CgSymbol *sym = symLookup(e.bt_name);
    sym->s_class = CLASS_TYPE;
    sym->s_flags |= SF_BASICTYPE;
    CgType *t = typeNew(T_BASIC);
    t->t_name = cache_string(e.bt_name);
    t->t_size = e.bt_size;
    t->t_align = e.bt_align;
    t->t_arith = e.bt_arith;
    sym->s_type = t;
    basicTypes().push_back(t);
  }
  auto find = [](const char *name) -> CgType * {
    for (uint32_t i = 0; i < BasicTypeCount; ++i)
      if (strcmp(BasicTypeTable[i].bt_name, name) == 0) return basicTypes()[i];
    return nullptr;
  };
  cg_types.t_long = find("l");
  cg_types.t_double = find("d");
  cg_types.t_bit = find("b");
  cg_types.t_void = find("v");
  cg_types.t_char = find("c");
  cg_types.t_uchar = find("uc");
  cg_types.t_index = find("x");
  cg_types.t_float = find("f");
  cg_types.t_uindex = find("ux");
  cg_types.t_ulong = find("ul");
  cg_types.t_llong = find("o");
  cg_types.t_ullong = find("uo");
  cg_types.t_int = find("i");
  // Needs t_char, so it has to come after the lookups.
  cg_types.t_constChar = typeAddQual(cg_types.t_char, cg_target.constQual);
}

// ---------------------------------------------------------------------------
// Constructors

CgType *typeNew(uint32_t kind) {
  CgType *t = new CgType{};
  keepType(t);
  t->t_item = kind;
  if (kind == T_FTN || kind == T_STRUCT || kind == T_ENUM) t->t_members = vec_new();
  return t;
}

// Builds one level on top of base without changing it, so a base can be shared by many types.
// Inherited flags travel upward, which lets the outermost record answer whether there is a pointer
// somewhere below.
CgType *typeDerive(CgType *base, uint32_t kind) {
  uint64_t inherited = base != nullptr ? base->t_bits & TF_INHERITED : 0;
  CgType *t;
  switch (kind) {
    case T_PTR: {
      t = typeNew(T_PTR);
      t->t_sub = base;
      t->t_bits = inherited | TF_HAS_PTR;
      // A qualified function is still a function, so the wrapper is looked through before choosing
      // between code and data pointer size.
      CgType *target = unwrapOnce(base);
      if (target != nullptr && target->t_item == T_FTN) {
        t->t_bits |= TF_HAS_FTNPTR;
        t->t_size = mach_codePtrSize();
      } else {
        t->t_size = dataPtrSize();
      }
      return t;
    }
    case T_FTN:
      t = typeNew(T_FTN);
      t->t_sub = base;
      t->t_bits = inherited;
      return t;
    case T_STRUCT:
    case T_ENUM:
      t = typeNew(kind);
      t->t_sub = base;
      return t;
    case T_ARRAY:
      // Qualifiers are moved from the element to the array: an array of const char becomes a const
      // wrapper around an array of char. Code that needs the array record must therefore unwrap
      // the result, as typeRederive does.
      if (base != nullptr && base->t_item == T_QUAL)
        return addQualAlways(typeDerive(base->t_sub, T_ARRAY), base->t_qual);
      t = typeNew(T_ARRAY);
      t->t_sub = base;
      t->t_bits = inherited;
      t->t_align = base != nullptr ? base->t_align : 0;
      return t;
    case T_QUAL:
      t = typeNew(T_QUAL);
      t->t_sub = base;
      t->t_bits = inherited;
      t->t_align = base != nullptr ? base->t_align : 0;
      return t;
    default:
      alert_msg(msg::bad_derived_type);
      return nullptr;
  }
}

// Returns t itself when nothing would be added, so the result may be shared and must not be
// modified as if it were new.
CgType *typeAddQual(CgType *t, uint64_t bits) {
  if (bits == 0) return t;
  if (t != nullptr && t->t_item == T_QUAL && (t->t_qual & bits) == bits) return t;
  return addQualAlways(t, bits);
}

CgType *typeRemoveQual(CgType *t, uint64_t bits) {
  if (t == nullptr || t->t_item != T_QUAL || (t->t_qual & bits) == 0) return t;
  uint64_t rest = t->t_qual & ~bits;
  if (rest == 0) return t->t_sub;
  // Builds a new wrapper because other types may refer to the old one. If no bits remain, the bare
  // type is returned, so no empty wrapper is made.
  CgType *w = addQualAlways(t->t_sub, 0);
  w->t_qual = rest;
  return w;
}

CgType *typeUnqual(CgType *t) { return unwrapOnce(t); }

// Makes new records for the outer functions, arrays and qualifiers down to the first pointer, so
// that the pointer can take a new size without changing types that share the old records.
// Structures, enumerations and basic types are returned as they are.
CgType *typeRederive(CgType *t) {
  if (t == nullptr) return nullptr;
  switch (t->t_item) {
    case T_FTN: {
      CgType *ret = typeRederive(t->t_sub);
      // This copies the record but not the parameter list, so both functions refer to the same
      // list.
      CgType *f = new CgType(*t);
      keepType(f);
      f->t_sub = ret;
      // The copy keeps the function's own flags (variadic, prototype,
      // suffix "f"): only a pointer size below it changes.
      f->t_bits = (t->t_bits & ~(TF_INHERITED & ~TF_VARIADIC)) |
                  (ret != nullptr ? ret->t_bits & TF_INHERITED : 0);
      return f;
    }
    case T_ARRAY: {
      CgType *a = typeDerive(typeRederive(t->t_sub), T_ARRAY);
      // typeDerive may have put a wrapper around the array; the dimension and alignment belong to
      // the array record inside.
      CgType *arr = unwrapOnce(a);
      arr->t_dim = t->t_dim;
      arr->t_align = t->t_align;
      return a;
    }
    case T_QUAL:
      return addQualAlways(typeRederive(t->t_sub), t->t_qual);
    case T_PTR:
      // The new pointer keeps its target and gets the size that typeDerive gives at this moment,
      // so the result can differ before and after the pointer graph is complete.
      return typeDerive(t->t_sub, T_PTR);
    default:
      return t;
  }
}

void typeSetDim(CgType *t, uint32_t n) {
  CgType *tt = unwrapOnce(t);
  DB_ASSERT(tt->t_item == T_ARRAY);
  if (tt != nullptr && tt->t_item == T_ARRAY) tt->t_dim = n;
}

CgType *typeFromString(const char *text) {
  if (text == nullptr) text = "";
  return fromString(text, text);
}

uint64_t qualFromLetter(char letter) {
  const CgQualifier *q = qualEntryForLetter(letter);
  return q != nullptr ? q->q_bits : 0;
}

uint64_t qualBitsNamed(const char *name) {
  for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q)
    if (strcmp(q->q_name, name) == 0 && q->q_bits != 0) return q->q_bits & ~QUAL_VOLATILE;
  return 0;
}

// ---------------------------------------------------------------------------
// Queries

CgType *typeSub(CgType *t) {
  CgType *tt = unwrapOnce(t);
  if (tt != nullptr && (tt->t_item == T_PTR || tt->t_item == T_FTN || tt->t_item == T_ARRAY))
    return tt->t_sub;
  alert_msg(msg::bad_call_to_typesub);
  return cg_types.t_void;
}

bool typeIsKind(CgType *t, uint32_t kind) {
  CgType *u = unwrapOnce(t);
  return u != nullptr && u->t_item == kind;
}

uint64_t typeQualBits(const CgType *t) {
  return t != nullptr && t->t_item == T_QUAL ? t->t_qual : 0;
}

// Pointers count as unsigned, which is how typeAssignCompatible can match them with integers of
// the same size. Structures, functions and arrays have no arithmetic and give ARITH_VOID.
uint8_t typeArith(CgType *t) {
  CgType *tt = unwrapOnce(t);
  if (tt == nullptr) return ARITH_VOID;
  if (tt->t_item == T_QUAL) {
    alert_msg(msg::type_should_be_unqualified);
    return ARITH_VOID;
  }
  if (tt->t_item == T_PTR) return ARITH_UNSIGNED;
  if (tt->t_item == T_BASIC || tt->t_item == T_ENUM) return tt->t_arith;
  return ARITH_VOID;
}

bool typeIsIntegral(CgType *t) {
  CgType *tt = unwrapOnce(t);
  if (tt == nullptr) return false;
  if (tt->t_item == T_QUAL) {
    alert_msg(msg::type_should_be_unqualified);
    return false;
  }
  if (tt->t_item == T_BASIC || tt->t_item == T_ENUM)
    return tt->t_arith == ARITH_SIGNED || tt->t_arith == ARITH_UNSIGNED || tt->t_arith == ARITH_BIT;
  return false;
}

// Bit and _Bool share the class ARITH_BIT and differ in size: a bit has size 0, and isBoolType
// accepts the ones that take storage.
bool typeIsBit(CgType *t) {
  CgType *tt = unwrapOnce(t);
  DB_ASSERT(tt != NULL);
  return tt != nullptr && tt->t_item == T_BASIC && tt->t_arith == ARITH_BIT && tt->t_size == 0;
}

bool isBoolType(CgType *t) {
  CgType *tt = unwrapOnce(t);
  DB_ASSERT(tt != NULL);
  return tt != nullptr && tt->t_item == T_BASIC && tt->t_arith == ARITH_BIT && tt->t_size != 0;
}

bool typeIsPtrOrPtrArray(CgType *t) {
  while (t != nullptr && (t->t_item == T_QUAL || t->t_item == T_ARRAY)) t = t->t_sub;
  return t != nullptr && t->t_item == T_PTR;
}

// Stops at the first pointer, which makes it the way to find the pointer that a variable, array or
// function result finally holds. typePtrArrayBase goes through pointers instead and stops at
// functions.
CgType *typeFtnArrayBase(CgType *t) {
  while (t != nullptr && (t->t_item == T_FTN || t->t_item == T_ARRAY || t->t_item == T_QUAL))
    t = t->t_sub;
  return t;
}

CgType *typePtrArrayBase(CgType *t) {
  while (t != nullptr && (t->t_item == T_PTR || t->t_item == T_ARRAY || t->t_item == T_QUAL))
    t = t->t_sub;
  return t;
}

namespace {
vector *membersOf(CgType *t) {
  CgType *tt = unwrapOnce(t);
  DB_ASSERT(tt->t_item == T_STRUCT || tt->t_item == T_ENUM);
  if (tt == nullptr || (tt->t_item != T_STRUCT && tt->t_item != T_ENUM)) return nullptr;
  return tt->t_members;
}
}  // namespace

// Starts a walk that typeNextMember continues until it returns null. The position is kept with the
// member list, so a second walk over the same structure disturbs the first; use typeMemberAt where
// walks may nest.
CgSymbol *typeFirstMember(CgType *t) {
  vector *m = membersOf(t);
  if (m == nullptr) return nullptr;
  vec_iterReset(m);
  return typeNextMember(t);
}

CgSymbol *typeNextMember(CgType *t) {
  vector *m = membersOf(t);
  if (m == nullptr) return nullptr;
  if (vec_iterDone(m, vec_iterHasNext(m))) return static_cast<CgSymbol *>(vec_iterNext(m));
  return nullptr;
}

// Ends a walk that stops before typeNextMember has returned null.
void typeMembersDone(CgType *t) {
  vector *m = membersOf(t);
  if (m != nullptr) vec_iterDone(m, 0);
}

CgSymbol *typeMemberAt(CgType *t, uint32_t i) {
  vector *m = membersOf(t);
  return m != nullptr && i < vec_size(m) ? static_cast<CgSymbol *>(vec_elementAt(m, i)) : nullptr;
}

uint32_t typeMemberCount(CgType *t) {
  DB_ASSERT(t != NULL);
  CgType *tt = unwrapOnce(t);
  if (tt == nullptr || (tt->t_item != T_STRUCT && tt->t_item != T_ENUM)) return 0;
  return vec_size(tt->t_members);
}

bool typeSameStruct(CgType *t1, CgType *t2) {
  CgType *a = unwrapOnce(t1), *b = unwrapOnce(t2);
  // Sharing one member list, not having equal lists, makes two records the same structure. It
  // holds for copies of a record, and a match spares structMembersEqual the walk over the members.
  return a != nullptr && b != nullptr && a->t_item == T_STRUCT &&
         (b->t_item == T_STRUCT || b->t_item == T_ENUM) && a->t_members == b->t_members;
}

// ---------------------------------------------------------------------------
// Sizes

uint32_t typeSize(CgType *t) {
  uint32_t product = 1;
  while (t != nullptr) {
    switch (t->t_item) {
      case T_PTR:
      case T_BASIC:
      case T_STRUCT:
      case T_ENUM:
        return t->t_size * product;
      case T_ARRAY:
        // An array of unknown length has dimension 0 and makes the whole size 0.
        product *= t->t_dim;
        t = t->t_sub;
        break;
      case T_FTN:
        // The size of a function is that of its return value.
        t = t->t_sub;
        break;
      case T_QUAL:
        if (t->t_sub != nullptr && t->t_sub->t_item == T_QUAL) {
          alert_msg(msg::unqualified_error);
          return 0;
        }
        t = t->t_sub;
        break;
      default:
        return 0;
    }
  }
  return 0;
}

uint32_t typeAlignMask(const CgType *t) {
  DB_ASSERT(t);
  return t != nullptr ? t->t_align : 0;
}

// Takes the strictest alignment among the basic types of this size, and 0, meaning no constraint,
// if no type has it.
uint32_t typeAlignForSize(uint32_t size) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < BasicTypeCount; ++i)
    if (BasicTypeTable[i].bt_size == size && BasicTypeTable[i].bt_align > mask)
      mask = BasicTypeTable[i].bt_align;
  return mask;
}

// Finds the smallest integer size, signed or unsigned, that can hold value. For 200 a signed byte
// ends at 127, but an unsigned byte reaches 255 and is enough. Returns 0 if no type in the table
// is wide enough.
uint32_t intSizeFor(uint32_t value) {
  uint32_t best = 0;
  for (uint32_t i = 0; i < BasicTypeCount; ++i) {
    const CgBasicType &e = BasicTypeTable[i];
    if (e.bt_arith != ARITH_SIGNED && e.bt_arith != ARITH_UNSIGNED) continue;
    if (e.bt_size == 0) continue;
    uint32_t bits = 8 * e.bt_size - (e.bt_arith == ARITH_SIGNED ? 1 : 0);
    // Shifting a 64-bit value by 64 is undefined, so the full range is written out for that width.
    uint64_t top = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    if (value <= top && (best == 0 || e.bt_size < best)) best = e.bt_size;
  }
  return best;
}

// If several basic types share a size and class, the first in table order is returned, so the
// table order matters to typeBalance as well. Callers must be ready for null.
CgType *typeFindBasic(uint32_t size, uint8_t arith) {
  for (CgType *t : basicTypes())
    if (t->t_size == size && t->t_arith == arith) return t;
  ZVDEBUG_TRACEF("No exact type match: size %d, arith %d", static_cast<int>(size),
                 static_cast<int>(arith));
  return nullptr;
}

// Finds the common type of two integer operands. If one signedness can serve both, the larger size
// is kept; if a signed operand meets an unsigned one at least as wide, the result is signed and
// twice that width, so that it can hold both ranges, as far as the limit allows.
CgType *typeBalance(CgType *t1, CgType *t2) {
  DB_ASSERT(typeIsIntegral(t1));
  DB_ASSERT(typeIsIntegral(t2));
  uint32_t s1 = typeSize(t1), s2 = typeSize(t2);
  CgType *large = s1 > s2 ? t1 : t2;
  CgType *small = large == t1 ? t2 : t1;
  uint32_t n = typeSize(large);
  uint8_t aLarge = typeArith(large);
  if (aLarge == ARITH_BIT) aLarge = ARITH_UNSIGNED;
  uint8_t arith;
  uint32_t size;
  if (s1 != s2) {
    // Signed 1 byte with unsigned 2 bytes gives signed 4 bytes, while unsigned 1 byte with signed
    // 2 bytes stays at signed 2 bytes, which already covers both.
    if (typeArith(small) != ARITH_SIGNED || aLarge == ARITH_SIGNED) {
      arith = aLarge;
      size = n;
    } else {
      arith = ARITH_SIGNED;
      size = 2 * n;
    }
  } else {
    uint8_t a1 = typeArith(t1), a2 = typeArith(t2);
    if (a2 == ARITH_BIT) a2 = ARITH_UNSIGNED;
    // a1 needs no conversion from ARITH_BIT as a2 does, because it is merely tested for being
    // signed, while a2 becomes the class of the result.
    if ((a1 == ARITH_SIGNED) != (a2 == ARITH_SIGNED)) {
      arith = ARITH_SIGNED;
      size = 2 * n;
    } else {
      arith = a2;
      size = n;
    }
  }
  uint32_t limit = longLongEnabled() ? 8 : 4;
  // Two bit operands have size 0 and are raised to one byte. At the other end, signed and unsigned
  // 4-byte operands ask for 8 bytes and are cut back to 4 when long long is off.
  if (size == 0) size = 1;
  if (size > limit) size = limit;
  // A size that no basic type of the class has (6 bytes from two 3-byte
  // operands) takes the next larger one, never no type at all.
  for (uint32_t s = size; s <= limit; ++s) {
    CgType *t = typeFindBasic(s, arith);
    if (t != nullptr) return t;
  }
  return typeFindBasic(size, arith);
}

// Gives the first pointer inside t the size worked out for its point. Until the pointer graph is
// complete, or when there is no point or no pointer, t comes back unchanged.
CgType *typeSizedForPoint(CgType *t, CgPoint *point) {
  if (!cg_points.pointGraphCompleted || point == nullptr || t == nullptr) return t;
  CgType *level = t;
  while (level != nullptr &&
         (level->t_item == T_FTN || level->t_item == T_ARRAY || level->t_item == T_QUAL))
    level = level->t_sub;
  if (level == nullptr || level->t_item != T_PTR) return t;
  CgType *self = unwrapOnce(t);
  // A pointer to a function keeps the code pointer size that typeDerive gave it.
  if (self->t_item == T_PTR && unwrapOnce(self->t_sub) != nullptr &&
      unwrapOnce(self->t_sub)->t_item == T_FTN)
    return t;
  uint32_t size = pointSize(point);
  if (size == typeSize(t)) return t;
  // The size is written into a rederived copy, because other symbols may share t while their
  // points need another size.
  CgType *copy = typeRederive(t);
  CgType *p = copy;
  while (p != nullptr && (p->t_item == T_FTN || p->t_item == T_ARRAY || p->t_item == T_QUAL))
    p = p->t_sub;
  if (p != nullptr && p->t_item == T_PTR) p->t_size = size;
  return copy;
}

// ---------------------------------------------------------------------------
// Text

void typeToString(CgType *t) {
  for (;;) {
    if (t == nullptr) {
      put("(NOTYPE)");
      return;
    }
    switch (t->t_item) {
      case T_PTR:
        put("PTR ");
        t = typeSub(t);
        break;
      case T_FTN: {
        put("FTN(");
        for (uint32_t i = 0; i < vec_size(t->t_members); ++i) {
          typeToString(static_cast<CgType *>(vec_elementAt(t->t_members, i)));
          put(",");
        }
        if (t->t_bits & TF_VARIADIC) put("...");
        put(")");
        t = t->t_sub;
        break;
      }
      case T_ARRAY: {
        // The element type has to be written before its dimension, so this level recurses and
        // returns instead of going round the loop.
        typeToString(t->t_sub);
        char buf[16];
        snprintf(buf, sizeof buf, "[%u]", t->t_dim);
        put(buf);
        return;
      }
      case T_QUAL:
        putQualText(t->t_qual);
        put(" ");
        t = t->t_sub;
        break;
      case T_BASIC: {
        const char *name = t->t_name != nullptr ? t->t_name : "";
        switch (t->t_arith) {
          case ARITH_VOID:
            put("void ");
            break;
          case ARITH_SIGNED: {
            const char *w = intWord(name[0]);
            put(w != nullptr ? w : name);
            break;
          }
          case ARITH_UNSIGNED: {
            if (!put("unsigned ")) return;
            // Names of unsigned types have a leading u, so the second letter selects the word:
            // "ul" gives "unsigned long ". A letter without a word falls back to the name itself.
            const char *w = name[0] != '\0' ? intWord(name[1]) : nullptr;
            put(w != nullptr ? w : name);
            break;
          }
          case ARITH_FLOAT:
            if (name[0] == 'f') put("float ");
            break;
          case ARITH_BIT:
            put(t->t_size == 0 ? "bit " : "_Bool ");
            break;
        }
        return;
      }
      case T_STRUCT: {
        if (!put("struct ")) return;
        const CgSymbol *tag = t->t_tagsym;
        // Prefers the tag's real name, then its lexical name, and last the name kept in the type,
        // such as the "S" and serial number that fromString assigns.
        const char *name = tag != nullptr && tag->s_realname != nullptr  ? tag->s_realname
                           : tag != nullptr && tag->s_lexname != nullptr ? tag->s_lexname
                                                                         : t->t_name;
        if (name != nullptr) put(name);
        return;
      }
      case T_ENUM:
        if (put("enum ") && t->t_name != nullptr) put(t->t_name);
        return;
      default:
        return;
    }
  }
}

// The result points into one buffer that the next call overwrites, so a caller that needs two
// texts at once must copy the first, as typeCheckPtrConversion does.
const char *typeString(CgType *t) {
  cg_types.text[0] = '\0';
  cg_types.textLen = 0;
  typeToString(t);
  return cg_types.text;
}

// Prints to stderr the qualifiers at each level of the symbol's type, from the outside in, with a
// marker between levels. At a structure it calls itself for each member and then stops.
void symQualDump(CgSymbol *sym) {
  if (sym == nullptr) return;
  chip_info *ci = cg_run.chip;
  DB_ASSERT(ci != NULL);
  if (sym->s_ismemb) fprintf(stderr, " %s ", symSourceName(sym));
  CgType *t = sym->s_type;
  while (t != nullptr) {
    uint64_t bits = 0;
    if (t->t_item == T_QUAL) {
      bits = t->t_qual;
      t = t->t_sub;
    }
    std::vector<const char *> names;
    for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q) {
      // An entry counts if all its bits are present, so a combined qualifier can print its own
      // name beside those of its parts. Entries for other architectures or modes are passed over.
      if (q->q_bits == 0 || (q->q_bits & bits) != q->q_bits) continue;
      if (ci != nullptr && !chip_isArch(ci, q->q_arch)) continue;
      if (!cmode_is(q->q_modes)) continue;
      // The table may list one name several times, for instance for different architectures, and
      // it should print once per level.
      bool seen = false;
      for (const char *n : names) seen = seen || strcmp(n, q->q_name) == 0;
      if (!seen) names.push_back(q->q_name);
    }
    if (names.empty()) fputs("<none>", stderr);
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "%s%s", i ? " " : "", names[i]);
    // Stepping past the wrapper above may have reached null, which the loop condition has not
    // tested yet.
    if (t == nullptr) break;
    switch (t->t_item) {
      case T_FTN:
        fputs(" <ftn> ", stderr);
        break;
      case T_PTR:
        fputs(" <ptr> ", stderr);
        break;
      case T_ARRAY:
        fputs(" <ary> ", stderr);
        break;
      case T_STRUCT: {
        fprintf(stderr, " <su %s>", t->t_tagsym != nullptr ? symSourceName(t->t_tagsym) : "");
        for (uint32_t i = 0; i < vec_size(t->t_members); ++i)
          symQualDump(static_cast<CgSymbol *>(vec_elementAt(t->t_members, i)));
        fputs(" <su> ", stderr);
        return;
      }
      default:
        return;
    }
    t = t->t_sub;
  }
}
