// interim: the mid-range target operations that a small program needs in
// their plain forms: placement lists and space fits without linear
// memory, pointer sizes by the flags of the points-to graph, the lowering
// hooks, the declaration checks, interrupt levels (none: interrupt
// functions are not written yet), and the hooks of the KOR18 legacy
// sections, which this family does not have.  Each does what its callers
// rely on and grows when its part is written.
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "chipinfo.h"
#include "cmode.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "ptrset.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "midrange.h"
#include "ptrflags.h"

namespace {

constexpr uint32_t PF_COMMON = 12, PF_LINEAR = 13;

vector *listOf(vector *&list) {
  if (list == nullptr) list = vec_new();
  return list;
}

bool isBigram(const CgVarspace *vs) { return strncmp(vs->v_name, "BIGRAM", 6) == 0; }

uint32_t objectSize(CgSymbol *sym) {
  if (sym->s_type != nullptr && typeIsBit(sym->s_type)) return 1;
  return typeSize(sym->s_type);
}

// COMMON admits an object only when it is near and the address
// qualifiers are honoured, or when it is not __mintvg-qualified and
// --mintvg=all is off.
bool commonAdmits(CgVarspace *vs, CgSymbol *sym) {
  if (vs->v_bank != -1) return true;
  uint64_t q = typeQualBits(sym->s_type);
  bool honoured = !(cg_run.addrqualMode & (ADDRQUAL_IGNORE | ADDRQUAL_REJECT));
  if ((q & QUAL_NEAR) && honoured) return true;
  return !(q & QUAL_MINTVG) && !(cg_run.mintvg & 2);
}

CgSymbol *pseudoNull;

// Whether a bit space of a bank (not the common memory) exists.
bool hasBankedBitSpace(void) {
  vector *list = cg_spaces.bitSpaces;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *b = static_cast<CgVarspace *>(vec_elementAt(list, i));
    if (b != nullptr && b->v_bank >= 0 && !(b->v_flags & VS_NOPLACE)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Placement

vector *mach_allVarspaces(void) {
  MidrangeState &m = midrange;
  vector *list = listOf(m.globSpaces);
  vector *all = cg_spaces.varspaceList;
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgVarspace *vs = static_cast<CgVarspace *>(vec_elementAt(all, i));
    if ((vs->v_space == 1 || vs->v_space == 3) && vs != cg_spaces.stack)
      vec_addNotPresent(list, vs);
  }
  return list;
}

vector *mach_sfrVarspaces(void) { return listOf(midrange.sfrSpaces); }

void mach_addVarspace(CgVarspace *reference, CgVarspace *vs) {
  vector *list = listOf(midrange.globSpaces);
  uint32_t at = vec_indexOf(list, reference);
  if (at == VEC_NO_INDEX || vec_indexOf(list, vs) != VEC_NO_INDEX) return;
  vec_insert(list, vs, at + 1);
}

void mach_removeVarspace(CgVarspace *vs) { vec_remove(listOf(midrange.globSpaces), vs); }

bool mach_mayEnclose(CgVarspace *inner, CgVarspace *outer) {
  return strcmp(inner->v_name, "BIGRAM") != 0 && strcmp(outer->v_name, "BIGRAM") != 0;
}

bool mach_isNotLegacySpace(CgVarspace *vs, CgSymbol *sym) {
  (void)vs;
  (void)sym;
  return true;
}

bool mach_qualAllowsSpace(CgVarspace *vs, CgSymbol *sym) {
  if (vs == nullptr || sym == nullptr) return false;
  return commonAdmits(vs, sym);
}

bool mach_spaceFits(CgVarspace *vs, CgSymbol *sym) {
  if (vs == nullptr || sym == nullptr || !commonAdmits(vs, sym)) return false;
  if (symIsFunction(sym) && (typeQualBits(sym->s_type) & QUAL_FAR)) {
    CgDeclPosition position(sym);
    alert_msgOnce(msg::qualifier_ignored, "far");
    sym->s_type = typeRemoveQual(sym->s_type, QUAL_FAR);
  }
  if (sym->s_flags & ABSADDR) {
    uint64_t a = sym->s_absaddr;
    if (sym->s_type != nullptr && typeIsBit(sym->s_type)) a /= 8;
    return a >= vs->v_start && a < static_cast<uint64_t>(vs->v_start) + vs->v_size;
  }
  if (vs->v_flags & VS_NOPLACE) return false;
  // Bit objects stay out of the common memory where banked memory can take
  // them: the compiled stack and the btemp area fill it, and they are
  // placed without counting its bits.
  if ((vs->v_flags & VS_BIT) && vs->v_bank == -1 && hasBankedBitSpace()) return false;
  // A space of linear memory holds only what no bank can.
  if (isBigram(vs)) return objectSize(sym) > midrange.maxBankSize;
  bool eeprom = (typeQualBits(sym->s_type) & MR_QUAL_EEPROM) != 0;
  return eeprom == (vs->v_space == 3);
}

bool mach_bigramTooBig(CgSymbol *sym, CgVarspace *vs) {
  (void)sym;
  (void)vs;
  return false;
}

bool mach_stackSpaceTakes(CgVarspace *vs, uint32_t bytes) {
  (void)bytes;
  return vs != nullptr && !isBigram(vs) && vs->v_space == 1;
}

void mach_psectClassFlags(CgSection *section) { (void)section; }

// ---------------------------------------------------------------------------
// Pointers

uint32_t mach_codePtrSize(void) { return mr_isEnhanced() ? 2 : 1; }

uint32_t mach_defaultCodePtrSize(void) { return cg_points.pointGraphCompleted ? 1 : 2; }

// A pointer's size from the flags of its targets: one byte reaches the
// banks of one pair and COMMON (IRP selects the pair); targets in program
// memory, of reentrant functions' frames, in linear memory or in more than
// one pair take two.
uint32_t pointSize(CgPoint *point) {
  if (point == nullptr) return mach_defaultCodePtrSize();
  if (pointIsFuncPtr(point)) {
    pf_set(point, PF_FUNC);
    return mach_codePtrSize();
  }
  pf_clear_all(point);
  vector *targets = ptrset_vector(point->p_targets);
  for (uint32_t i = 0; i < vec_size(targets); ++i) {
    CgPoint *q = static_cast<CgPoint *>(vec_elementAt(targets, i));
    CgSymbol *t = q != nullptr ? pointRepSym(q) : nullptr;
    if (t == nullptr) continue;
    if (t == pseudoNull) {
      pf_set(point, PF_NULL);
      continue;
    }
    if (symIsFunction(t)) {
      pf_set(point, PF_FUNC);
      continue;
    }
    CgSymbol *owner = symOwnerFunc(t);
    if (owner != nullptr && (owner->s_track & TR_REENTRANT) && t->s_storage != ST_GLOBAL &&
        t->s_storage != ST_STATIC) {
      pf_set(point, PF_STACKVAR);
      continue;
    }
    CgVarspace *vs = symGetSpace(t);
    if (vs == cg_spaces.null) {
      pf_set(point, PF_NULL);
    } else if (vs != nullptr && vs->v_space == 0) {
      pf_set(point, PF_CODEM);
    } else if (vs != nullptr && vs->v_space == 3) {
      pf_set(point, PF_EEPROM);
    } else if (vs != nullptr && isBigram(vs)) {
      pf_set(point, PF_LINEAR);
    } else if (t->s_flags & SF_EXTERN) {
      pf_set_all_banks(point);
    } else if (t->s_flags & ABSADDR) {
      uint64_t a = t->s_absaddr;
      if (t->s_type != nullptr && typeIsBit(t->s_type)) a /= 8;
      uint32_t bank = static_cast<uint32_t>(a / mr_bankSize());
      if (bank < mr_bankCount()) pf_set_bank(point, bank);
    } else if (vs != nullptr && vs->v_bank == -1) {
      pf_set(point, PF_COMMON);
    } else if (vs != nullptr && vs->v_bank >= 0) {
      pf_set_bank(point, static_cast<uint32_t>(vs->v_bank));
    } else {
      pf_set_all_banks(point);
    }
  }
  vec_destroy(targets);
  if (pf_count(point) > 1) pf_clear(point, PF_NULL);
  if (pf_has(point, PF_EEPROM)) return 1;
  if (pf_has(point, PF_FUNC)) return mach_codePtrSize();
  if (pf_has(point, PF_LINEAR) || pf_has(point, PF_STACKVAR) || pf_has(point, PF_CODEM)) return 2;
  if (mr_isBaseline()) return 1;
  // COMMON lies in every bank, so with the first pair it needs no IRP of
  // its own; with another pair the two take different IRP values.
  uint32_t n = pf_bank_count(point);
  if (pf_has(point, PF_COMMON)) {
    if (n == 0 || (n == 1 && pf_has_bank(point, 0))) return 1;
    ++n;
  }
  if (n == 1) return 1;
  return n > 1 ? 2 : mach_defaultCodePtrSize();
}

uint32_t pointPtrId(CgPoint *point) { return pointSize(point); }

CgSymbol *nullTargetSym(void) {
  if (pseudoNull == nullptr) {
    pseudoNull = symNewAbsArray("NULL", 0, 0, 0);
    pseudoNull->s_storage = ST_STATIC;
    pseudoNull->s_space = cg_spaces.null;
  }
  return pseudoNull;
}

CgSymbol *mach_constPtrTarget(CgType *target, CgType *ptrType, int64_t value, bool isConst) {
  (void)target;
  (void)ptrType;
  if (isConst && value == 0) return nullTargetSym();
  return nullTargetSym();
}

bool mach_constAddrToObjectOk(CgNode *constant) {
  (void)constant;
  return true;
}

void mach_fixConstAddrObject(CgSymbol *object, CgNode *constant) {
  (void)object;
  (void)constant;
}

void mach_checkPtrQualTargets(CgPoint *point) { (void)point; }

bool longLongEnabled(void) { return (cg_run.llMode & 1) != 0; }

uint32_t framePtrAddr(void) { return 0; }

void mach_enumSize(CgType *type, int64_t lowest, int64_t highest) {
  bool isSigned = lowest < 0;
  type->t_arith = isSigned ? ARITH_SIGNED : ARITH_UNSIGNED;
  bool small = isSigned ? lowest >= -128 && highest <= 127 : highest < 256;
  type->t_size = small ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Lowering hooks

bool mach_reassocOk(CgNode *node) {
  return typeArith(node->t_type) != ARITH_FLOAT || nodeSize(node) < 4;
}

bool mach_worthTemp(CgNode *value) { return nodeWorthTemp(value); }

CgType *mach_false(void) { return nullptr; }

// ---------------------------------------------------------------------------
// Declarations

void mach_checkDecl(CgSymbol *sym) {
  const char *name = symName(sym);
  if (strncmp(name, "___BTEMP", 8) == 0) {
    char *end = nullptr;
    long n = strtol(name + 8, &end, 10);
    if (end != name + 8 && *end == '\0' && n >= 0 && n <= 43) midrange.btempSyms[n] = sym;
  }
  if (sym->s_storage > ST_REGISTER && !symIsFunction(sym) &&
      (typeQualBits(sym->s_type) & MR_QUAL_CONST))
    sym->s_space = cg_spaces.code;
}

bool mach_isLegacyLib(const char *fileName) {
  (void)fileName;
  return false;
}

void mach_emitLegacyAsmExterns(void) {}

// ---------------------------------------------------------------------------
// Interrupt levels: one level on the cores with interrupts

uint32_t mach_int_numLevels(void) {
  MrCore c = mr_core();
  return c == MrCore::KOR12 || c == MrCore::KOR12E ? 0 : 1;
}

uint32_t int_levelOfFunc(CgSymbol *fn) {
  (void)fn;
  return 2;
}

void int_noteLevelFunction(CgSymbol *fn, uint32_t level, vector *levelFunctions) {
  (void)fn;
  (void)level;
  (void)levelFunctions;
}

void int_buildVectorTables(void) {}

void int_checkQualifiers(CgSymbol *fn) {
  if (fn != nullptr && (typeQualBits(fn->s_type) & QUAL_MINTVG)) cg_run.mintvg |= 1;
}

void int_selectStartupIvt(void) {}

bool mach_ccovIsrSpecial(CgSymbol *fn) {
  (void)fn;
  return false;
}

// ---------------------------------------------------------------------------
// The KOR18 legacy sections: none on this family

void orlo_sectionEvent(int event, CgSymbol *sym) {
  (void)event;
  (void)sym;
}

CgVarspace *orlo_symSectionSpace(CgSymbol *sym) {
  (void)sym;
  return nullptr;
}

bool orlo_pragma(int letter, PcodeInput *in) {
  (void)letter;
  (void)in;
  return false;
}

int orlo_cmpBySection(CgSymbol *a, CgSymbol *b) {
  (void)a;
  (void)b;
  return 0;
}

bool orlo_setSymSpace(CgSymbol *sym) {
  (void)sym;
  return false;
}

vector *orlo_absSectionSyms(void) { return nullptr; }

vector *orlo_parseInlineAsm(const char *text) {
  (void)text;
  return vec_new();
}
