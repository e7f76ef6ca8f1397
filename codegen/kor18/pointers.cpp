// pointers: how wide KOR18 pointers are.  A data pointer is 1, 2 or 3
// bytes, chosen once the points-to graph is complete as the narrowest
// encoding that reaches every object it may point to; a code pointer is 2
// or 3 bytes.  Program memory is read through the three-byte table
// pointer, and how many of its bytes the program ever loads decides the
// start-up code, the constant-access templates and the pointer kinds the
// debugger sees.  Constant addresses point to pseudo-objects of their own;
// pointers qualified __rom or __ram are checked against their targets.
#include <cstring>

#include "alert.h"
#include "chip.h"
#include "cmode.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "mach.h"
#include "ptrflags.h"

namespace {

constexpr uint64_t QUAL_CONST = 0x200000;
constexpr uint64_t QUAL_ROM = 0x400000;  // __rom
constexpr uint64_t QUAL_RAM = 0x800000;  // __ram

// Pointer kinds of the debug-symbol file.
enum : uint32_t {
  PTRID_ROM2 = 25,        // program memory, 2 bytes
  PTRID_ACCESS1 = 30,     // the access RAM, 1 byte
  PTRID_SMALLCONST = 31,  // "smallconst", 1 byte
  PTRID_CODE2 = 32,       // program memory with 3 active table-pointer bytes, 2 bytes
  PTRID_ROM3 = 33,        // program memory, 3 bytes
  PTRID_MIXED2_3 = 34,    // RAM and ROM, 2 bytes, 3 active table-pointer bytes
  PTRID_MIXED2_2 = 35,    // RAM and ROM, 2 bytes, 2 active table-pointer bytes
  PTRID_MIXED3 = 36,      // RAM and ROM, 3 bytes
  PTRID_FUNC2 = 37,       // function pointer, 2 bytes
  PTRID_FUNC3 = 38,       // function pointer, 3 bytes
  PTRID_RAM2 = 39,        // data memory, 2 bytes
};

bool standardMode(void) {
  // No mode given is the tool chain's own dialect.
  return cmode_get() == 0 || cmode_is(CMODE_MVN | CMODE_UCX | CMODE_IAR);
}

bool legacyMode(void) { return cmode_is(CMODE_LEGACY); }

bool romAbove64k(void) { return kor18_romSize() > 65535; }

uint32_t atLeast2(uint32_t f) { return f > 2 ? f : 2; }

bool has(CgPoint *p, uint32_t f) { return pf_has(p, f) != 0; }

bool hasCommonBank(CgPoint *p) {
  return pf_has_bank(p, static_cast<uint32_t>(kor18_storage.commonBank)) != 0;
}

// The pointer type of a symbol, past its qualifier and array levels; null
// when the symbol is no pointer.
CgType *pointerTypeOf(CgSymbol *sym) {
  CgType *t = sym != nullptr ? sym->s_type : nullptr;
  while (t != nullptr && (t->t_item == T_QUAL || t->t_item == T_ARRAY)) t = t->t_sub;
  return t != nullptr && t->t_item == T_PTR ? t : nullptr;
}

uint64_t targetQuals(CgSymbol *sym) {
  CgType *p = pointerTypeOf(sym);
  return p != nullptr ? typeQualBits(p->t_sub) : 0;
}

// A pointer whose base type, with every pointer, array and qualifier level
// removed, is of no kind: its size is the code-pointer size.
bool isPlainKindPointer(CgSymbol *sym) {
  CgType *t = pointerTypeOf(sym);
  if (t == nullptr) return false;
  while (t != nullptr && (t->t_item == T_PTR || t->t_item == T_ARRAY || t->t_item == T_QUAL))
    t = t->t_sub;
  return t != nullptr && t->t_item == 0;
}

bool isVoidPointer(CgSymbol *sym) {
  CgType *p = pointerTypeOf(sym);
  CgType *base = p != nullptr ? typeUnqual(p->t_sub) : nullptr;
  return base != nullptr && base->t_item == T_BASIC && base->t_arith == ARITH_VOID;
}

// The code-pointer size of a pointer symbol.
uint32_t codeSize(CgSymbol *sym) {
  Kor18Storage &k = kor18_storage;
  if (standardMode()) return romAbove64k() ? 3 : 2;
  if (sym != nullptr) {
    uint64_t q = targetQuals(sym);
    if (q & QUAL_FAR) {
      k.farCodePtrSeen = true;
      return 3;
    }
    if (q & QUAL_NEAR) return 2;
  } else if (k.farCodePtrSeen) {
    return 3;
  }
  DB_ASSERT(k.cpSize != 0);
  return k.cpSize;
}

const uint32_t romFlags[] = {PF_CODEM, PF_ABSCONST, PF_SECCONST, PF_FUNC, 0};
const uint32_t ramFlags[] = {PF_NULL, PF_ANYBANK, PF_STACKVAR, PF_ACCESS, 0};
const uint32_t notRamFlags[] = {PF_CODEM, PF_EEPROM, PF_ABSCONST, PF_SECCONST, PF_FUNC, 0};

bool ramOnly(CgPoint *p, bool farAllowed) {
  if (pf_has_any_of(p, notRamFlags) || (!farAllowed && has(p, PF_FAR))) return false;
  return pf_has_any_of(p, ramFlags) || pf_has_any_bank(p);
}

bool romOnly(CgPoint *p, bool farAllowed) {
  if (pf_has_any_of(p, ramFlags) || pf_has_any_bank(p) || (!farAllowed && has(p, PF_FAR)))
    return false;
  return pf_has_any_of(p, romFlags) != 0;
}

// The flags of the size decision: the common bank, ANYBANK, CODEM, FAR.
struct FlagSet {
  bool common, anybank, codem, far;
  bool only(bool c, bool a, bool m, bool f) const {
    return common == c && anybank == a && codem == m && far == f;
  }
  bool empty() const { return !common && !anybank && !codem && !far; }
};

FlagSet flagSet(CgPoint *p) {
  return {hasCommonBank(p), has(p, PF_ANYBANK), has(p, PF_CODEM), has(p, PF_FAR)};
}

bool smallPointersAllowed(void) { return !kor18_storage.noSmallPointers && cg_run.optLevel >= 2; }

// Step 2 of the 1-byte access-RAM pointer: the tests besides the options.
bool accessPointerFits(CgPoint *p) {
  return !has(p, PF_STACKVAR) && !has(p, PF_INSTRINVAR) && !has(p, PF_NULL) &&
         kor18_storage.commonBank == 0;
}

CgSymbol *pseudoObject(CgSymbol *&slot, const char *name, uint64_t quals, uint32_t size,
                       CgVarspace *space, const uint32_t *flags) {
  if (slot != nullptr) return slot;
  CgSymbol *sym = symNewAbsArray(name, quals, size, 0);
  sym->s_storage = ST_STATIC;
  sym->s_space = space;
  if (flags != nullptr) pf_set_only_list(symPoint(sym), flags);
  slot = sym;
  return sym;
}

CgSymbol *defaultObject(void) {
  static const uint32_t flags[] = {PF_CODEM, PF_ANYBANK, PF_ABSCONST, 0};
  return pseudoObject(kor18_storage.pseudoDefault, "DEFAULT", 0, 0, cg_spaces.null, flags);
}

CgSymbol *romObject(void) {
  static const uint32_t flags[] = {PF_CODEM, 0};
  return pseudoObject(kor18_storage.pseudoRom, "ROM", QUAL_CONST,
                      static_cast<uint32_t>(kor18_romSize()), cg_spaces.code, flags);
}

CgSymbol *ramObject(void) {
  uint32_t ram = cg_run.chip != nullptr ? cg_run.chip->c_ramsize : 0;
  return pseudoObject(kor18_storage.pseudoRam, "RAM", 0, ram, cg_spaces.data, nullptr);
}

bool inNamedSection(CgSymbol *sym) {
  for (CgSymbol *s = sym; s != nullptr; s = (s->s_flags & SF_MEMBER) ? s->s_owner : nullptr)
    if (s->s_section != nullptr) return true;
  return false;
}

// What one target tells about the pointer (steps 6 to 8 of the targets).
void noteObjectTarget(CgPoint *p, CgPoint *q, CgSymbol *t) {
  CgVarspace *vs = symGetSpace(t);
  uint64_t quals = typeQualBits(t->s_type);
  bool external = (t->s_flags & SF_EXTERN) != 0;
  if (vs == nullptr || vs->v_space != 0) {
    if (vs == cg_spaces.null) {
      pf_set(p, PF_NULL);
      pf_set(q, PF_NULL);
    } else if ((quals & QUAL_CONST) && (t->s_storage == ST_NONE || t->s_storage > ST_AUTO)) {
      pf_set_tflag(q, PF_ROMTARGET);
      pf_set(p, PF_CODEM);
      if (external) pf_set(p, PF_FAR);
    } else if (quals & QUAL_FAR) {
      pf_set(p, PF_FAR);
    } else if (external) {
      pf_set_tflag(q, PF_RAMTARGET);
      pf_set(p, PF_ANYBANK);
    } else {
      if (vs != nullptr && vs->v_bank == -1)
        pf_set_bank(p, static_cast<uint32_t>(kor18_storage.commonBank));
      else if (vs != nullptr && vs->v_bank == 0)
        pf_set_bank(p, 0);
      else
        pf_set(p, PF_ANYBANK);
      pf_set_tflag(q, PF_RAMTARGET);
    }
  } else {
    pf_set(p, PF_CODEM);
    pf_set_tflag(q, PF_ROMTARGET);
    if (t->s_flags & ABSADDR) pf_set(p, PF_ABSCONST);
    if (inNamedSection(t)) pf_set(p, PF_SECCONST);
    if (external) pf_set(p, PF_FAR);
  }
  if (!cg_run.codeOutputOff && (t->s_flags & ABSADDR) && t->s_absaddr == 0 &&
      (t->s_track & T_ADDR) && vs != nullptr && vs != cg_spaces.null &&
      !(t->s_flags & (SF_WARNED_UNSET | SF_FAKE))) {
    alert_msg(msg::address_of_absolute_object_at_address);
    t->s_flags |= SF_WARNED_UNSET;
  }
}

// Walks the targets; the floor F of the size.
uint32_t noteTargets(CgPoint *p, CgSymbol *ptr, uint32_t floor) {
  vector *targets = ptrset_vector(p->p_targets);
  for (uint32_t i = 0; i < vec_size(targets); ++i) {
    CgPoint *q = static_cast<CgPoint *>(vec_elementAt(targets, i));
    CgSymbol *t = q != nullptr ? pointRepSym(q) : nullptr;
    if (t == nullptr) continue;
    if (t == kor18_storage.pseudoNull) {
      if (isPlainKindPointer(ptr)) floor = codeSize(ptr);
      pf_set(p, PF_NULL);
      continue;
    }
    if (t == kor18_storage.pseudoDefault) {
      static const uint32_t flags[] = {PF_CODEM, PF_ANYBANK, PF_ABSCONST, 0};
      pf_set_list(p, flags);
      pf_set_tflag(q, PF_ROMTARGET);
      pf_set_tflag(q, PF_RAMTARGET);
      continue;
    }
    if (symIsFunction(t)) {
      bool plainPtr = ptr != nullptr && ptr->s_type != nullptr && ptr->s_type->t_item == T_PTR &&
                      ptr->s_type->t_arith == 0;
      if (plainPtr || (cg_run.data_stack_model & (STACK_REENTRANT | STACK_HYBRID))) {
        floor = codeSize(ptr);
        pf_set(p, PF_FUNC);
      }
      continue;
    }
    CgSymbol *owner = symOwnerFunc(t);
    if (owner != nullptr && (owner->s_track & TR_REENTRANT) && t->s_storage != ST_GLOBAL &&
        t->s_storage != ST_STATIC) {
      pf_set(p, PF_STACKVAR);
      pf_set_tflag(q, PF_RAMTARGET);
    }
    if ((t->s_track & TR_OUTSIDE) && ptr != nullptr) ptr->s_track |= TR_ASMTARGET;
    noteObjectTarget(p, q, t);
  }
  vec_destroy(targets);
  return floor;
}

// Step 9: what remains, by the constant model.
uint32_t byConstantModel(CgPoint *p, uint32_t floor) {
  if (has(p, PF_ABSCONST) || has(p, PF_SECCONST) || has(p, PF_FAR)) return 3;
  return kor18_mediumConstModel() ? atLeast2(floor) : 3;
}

uint32_t standardSize(CgPoint *p, CgSymbol *ptr, uint32_t floor) {
  FlagSet s = flagSet(p);
  if (s.only(false, false, false, true)) return 3;
  if (s.only(true, false, false, false)) {
    if (!smallPointersAllowed() || !accessPointerFits(p)) return atLeast2(floor);
    return floor != 0 ? floor : 1;
  }
  if (s.only(false, false, true, false)) {
    if (smallPointersAllowed() && kor18_smallConstModel() && !has(p, PF_ABSCONST) &&
        !has(p, PF_SECCONST)) {
      if (has(p, PF_STACKVAR) || has(p, PF_INSTRINVAR)) return atLeast2(floor);
      return floor != 0 ? floor : 1;
    }
    return byConstantModel(p, floor);
  }
  if (s.only(false, true, false, false) || s.only(true, true, false, false)) return atLeast2(floor);
  if (s.empty()) return byConstantModel(p, floor);
  if (has(p, PF_NULL) && pf_has_and_others(p, PF_NULL) && isVoidPointer(ptr)) {
    uint32_t c = codeSize(ptr);
    if (!has(p, PF_STACKVAR) && !has(p, PF_INSTRINVAR)) return c;
    return atLeast2(c);
  }
  // A mix of data and program-memory targets: two bytes tell a data
  // address from a program-memory one only while every constant lies
  // below 64K and above the RAM (the small and medium constant models);
  // with constants beyond that (more of them, or an absolute one above
  // 64K) the pointer needs the third byte, as a pointer to those
  // constants alone would.
  uint32_t d = mach_defaultCodePtrSize();
  Kor18Storage &k = kor18_storage;
  bool constantsAnywhere = s.codem && !kor18_mediumConstModel() && k.constMax != 0;
  bool absoluteAbove64k = has(p, PF_ABSCONST) && k.absConsts && k.absConstTop > 0xFFFF;
  if (constantsAnywhere || absoluteAbove64k) d = 3;
  return floor > d ? floor : d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Code pointers

uint32_t mach_codePtrSize(void) {
  if (standardMode()) return kor18_romSize() >= 0x10000 ? 3 : 2;
  DB_ASSERT(kor18_storage.cpSize == 2 || kor18_storage.cpSize == 3);
  return kor18_storage.cpSize;
}

uint32_t mach_defaultCodePtrSize(void) {
  if (legacyMode()) return kor18_storage.cpSize;
  return cg_points.pointGraphCompleted ? 2 : 3;
}

// ---------------------------------------------------------------------------
// Data pointers

uint32_t pointSize(CgPoint *point) {
  if (point == nullptr) return mach_defaultCodePtrSize();
  static const uint32_t recomputed[] = {PF_ANYBANK, PF_CODEM, PF_FAR, PF_WARNED, PF_NULL, 0};
  pf_clear_list(point, recomputed);
  if (kor18_storage.commonBank >= 0)
    pf_clear(point, cg_ptrflags.firstBank + static_cast<uint32_t>(kor18_storage.commonBank));
  CgSymbol *ptr = pointRepSym(point);
  uint32_t floor = isPlainKindPointer(ptr) ? codeSize(ptr) : 0;
  if (pointIsFuncPtr(point)) {
    pf_set(point, PF_FUNC);
    return codeSize(ptr);
  }
  floor = noteTargets(point, ptr, floor);

  uint64_t quals = targetQuals(ptr);
  if (quals & QUAL_RAM) return atLeast2(floor);
  if (quals & QUAL_ROM) return romAbove64k() ? 3 : atLeast2(floor);

  if (cg_run.mintvg != 0) {
    if (has(point, PF_FAR)) return 3;
    if (romOnly(point, false)) return romAbove64k() ? 3 : atLeast2(floor);
    if (pf_count(point) != 0 && !pf_has_only(point, PF_NULL))
      return ramOnly(point, false) ? atLeast2(floor) : 3;
    return romAbove64k() ? 3 : atLeast2(floor);
  }
  if (!standardMode()) {
    if (has(point, PF_FAR)) return 3;
    if (has(point, PF_CODEM)) {
      uint32_t cp = kor18_storage.cpSize;
      return floor > cp ? floor : cp;
    }
    return atLeast2(floor);
  }
  return standardSize(point, ptr, floor);
}

uint32_t pointPtrId(CgPoint *point) {
  if (point == nullptr) return pointSize(nullptr);
  CgSymbol *ptr = pointRepSym(point);
  uint32_t size = pointSize(point);
  if (isPlainKindPointer(ptr)) return size;
  if (pointIsFuncPtr(point)) return size == 3 ? PTRID_FUNC3 : PTRID_FUNC2;
  uint64_t quals = targetQuals(ptr);
  if (quals & QUAL_RAM) return PTRID_RAM2;
  if (quals & QUAL_ROM) return romAbove64k() ? PTRID_ROM3 : PTRID_ROM2;
  if (cg_run.mintvg != 0) {
    if (pf_count(point) == 0 || pf_has_only(point, PF_NULL)) return size;
    if (ramOnly(point, false)) return PTRID_RAM2;
    if (romOnly(point, true)) return romAbove64k() || has(point, PF_FAR) ? PTRID_ROM3 : PTRID_ROM2;
    return PTRID_MIXED3;
  }
  FlagSet s = flagSet(point);
  bool stackvar = has(point, PF_STACKVAR);
  if (s.only(true, false, false, false) && !stackvar)
    return smallPointersAllowed() && accessPointerFits(point) ? PTRID_ACCESS1 : PTRID_RAM2;
  if (!s.codem && !s.far && (s.common || s.anybank || stackvar)) return PTRID_RAM2;
  uint32_t active = mach_activeTblptrBytes();
  if (!s.only(false, false, true, false)) {
    if (s.only(false, false, false, true)) return PTRID_ROM3;
    if (s.empty()) return size;
    if (size == 2) return active == 2 ? PTRID_MIXED2_2 : PTRID_MIXED2_3;
    return PTRID_MIXED3;
  }
  if (has(point, PF_ABSCONST) || has(point, PF_SECCONST)) return PTRID_ROM3;
  bool small = kor18_smallConstModel();
  if (small && smallPointersAllowed()) return PTRID_SMALLCONST;
  if (!small && !kor18_mediumConstModel()) return PTRID_ROM3;
  return active == 2 ? PTRID_ROM2 : PTRID_CODE2;
}

// ---------------------------------------------------------------------------
// Constant addresses

CgSymbol *mach_constPtrTarget(CgType *target, CgType *ptrType, int64_t value, bool isConst) {
  if (isConst) {
    uint32_t width = typeSize(ptrType);
    uint64_t ones = width < 4 ? (1ull << (8 * width)) - 1 : 0xFFFFFFFFull;
    if (value == 0) return nullTargetSym();
    if (static_cast<uint64_t>(value) == ones) return defaultObject();
  }
  uint64_t q = typeQualBits(target);
  if ((q & (QUAL_CONST | QUAL_ROM)) && !(q & QUAL_RAM)) return romObject();
  return ramObject();
}

bool mach_constAddrToObjectOk(CgNode *constant) {
  CgPoint *p = constant != nullptr ? constant->t_point : nullptr;
  if (p == nullptr) return true;
  if (!pf_has_bank(p, 0) && !has(p, PF_ANYBANK)) return true;
  return !has(p, PF_CODEM) && !has(p, PF_FAR);
}

void mach_fixConstAddrObject(CgSymbol *object, CgNode *constant) {
  CgPoint *p = constant != nullptr ? constant->t_point : nullptr;
  if (p == nullptr || object == nullptr || !has(p, PF_CODEM)) return;
  object->s_type = typeAddQual(object->s_type, QUAL_CONST);
  object->s_space = cg_spaces.code;
}

// ---------------------------------------------------------------------------
// The table pointer

void kor18_noteCodePtrReads(void) { kor18_storage.codePtrsRead = true; }

void kor18_noteTblptrBytes(uint32_t bytes) {
  if (bytes >= 3)
    kor18_storage.tblReads3 = true;
  else if (bytes == 2)
    kor18_storage.tblReads2 = true;
}

uint32_t mach_activeTblptrBytes(void) {
  Kor18Storage &k = kor18_storage;
  if (cg_run.mintvg != 0) return 3;
  uint32_t b = 0;
  if (k.codePtrsRead) {
    if (standardMode()) {
      if (romAbove64k()) return 3;
      b = 2;
    } else {
      if (k.farCodePtrSeen || k.cpSize == 3) return 3;
      b = k.cpSize;
    }
  }
  if (k.tblReads3) return 3;
  if (k.tblReads2) b = 2;
  if (k.farVariables) return 3;
  if (k.absConsts) {
    if (k.absConstTop > 65535) return 3;
    b = 2;
  }
  uint32_t model = kor18_constModel();
  if (k.constMax == 0) return b;
  CgVarspace *code = cg_spaces.code;
  if (!k.constPsectFixed && code != nullptr) {
    code->v_idata = kor18_psectOfKind(model);
    code->v_space = 0;
    code->v_quals |= static_cast<uint32_t>(QUAL_CONST);
    k.constPsectFixed = true;
  }
  if (!k.absConsts) {
    if (model == CONST_SMALL) return b > 1 ? b : 1;
    if (model == CONST_MEDIUM) return b > 2 ? b : 2;
    return 3;
  }
  // A ROM of at most 65535 bytes is reached with two bytes, from 65536
  // bytes on with three.
  return romAbove64k() ? 3 : 2;
}

// ---------------------------------------------------------------------------
// __rom and __ram pointers

void mach_checkPtrQualTargets(CgPoint *point) {
  if (point == nullptr || !standardMode()) return;
  CgSymbol *ptr = pointRepSym(point);
  uint64_t quals = targetQuals(ptr);
  const char *qualifier = nullptr;
  uint32_t wrongTarget = 0;
  if ((quals & QUAL_RAM) && !ramOnly(point, false)) {
    qualifier = "__ram";
    wrongTarget = PF_ROMTARGET;
  } else if ((quals & QUAL_ROM) && !romOnly(point, false)) {
    qualifier = "__rom";
    wrongTarget = PF_RAMTARGET;
  }
  if (qualifier == nullptr) return;
  vector *targets = ptrset_vector(point->p_targets);
  for (uint32_t i = 0; i < vec_size(targets); ++i) {
    CgPoint *q = static_cast<CgPoint *>(vec_elementAt(targets, i));
    CgSymbol *t = q != nullptr ? pointRepSym(q) : nullptr;
    if (t == nullptr) continue;
    if ((typeQualBits(t->s_type) & QUAL_FAR) || pf_has_tflag(q, wrongTarget))
      alert_msg(msg::target_of_pointer_not_in_the, symSourceName(t), symSourceName(ptr), qualifier);
  }
  vec_destroy(targets);
}
