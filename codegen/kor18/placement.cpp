// placement: the KOR18 answers to the placement questions of the program
// model: which spaces take part in placement and in which order, whether
// one space may nest inside another, whether a space may hold an object
// (near, far and whole-program qualifiers, absolute addresses, legacy
// sections, the BIGRAM area for objects too large for a bank), how large
// return values travel, and the "NULL" pseudo-object of the points-to
// graph.
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "vector.h"

#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "kor18_storage.h"
#include "kor18.h"
#include "mach.h"

namespace {

constexpr uint32_t MINTVG_ALL = 2;
constexpr uint32_t DATA_MEMORY = 1;  // the memory space number of data memory

bool isBigram(const CgVarspace *vs) { return strncmp(vs->v_name, "BIGRAM", 6) == 0; }

bool isAccessBank(const CgVarspace *vs) { return vs->v_bank == -1; }

vector *placementList(void) {
  if (kor18_storage.placement == nullptr) kor18_storage.placement = vec_new();
  return kor18_storage.placement;
}

void addAll(vector *list, vector *from) {
  for (uint32_t i = 0; i < vec_size(from); ++i) vec_addNotPresent(list, vec_elementAt(from, i));
}

// The qualifier gate of placement; `spaceFits` lets a near object skip the
// --mintvg=all test where near objects may go.
bool qualifierGate(CgVarspace *vs, CgSymbol *sym, bool spaceFits) {
  CgType *t = sym->s_type;
  uint64_t q = typeQualBits(t);
  bool mintvg = (q & QUAL_MINTVG) != 0, nearObject = (q & QUAL_NEAR) != 0;
  bool access = isAccessBank(vs);
  if (cg_run.addrqualMode == ADDRQUAL_IGNORE) {
    if (mintvg && access) return false;
  } else if (t != nullptr && t->t_item == T_QUAL) {
    if (nearObject && access) return true;
    if (nearObject && mintvg && spaceFits) return true;
    if (mintvg && !nearObject && access) return false;
  }
  return !((cg_run.mintvg & MINTVG_ALL) && access);
}

uint32_t objectSize(CgSymbol *sym) {
  if (sym->s_type != nullptr && typeIsBit(sym->s_type)) return 1;
  return typeSize(sym->s_type);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

// The standard spaces are those of data memory: the EEPROM space takes no
// variables on this target (eeprom is refused at declaration), and the
// fixed spaces of program memory and of no memory hold only what is put
// there by name.
vector *mach_allVarspaces(void) {
  vector *list = placementList();
  vector *all = cg_spaces.varspaceList;
  // (not the software stack: the frames of reentrant functions fill it)
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgVarspace *vs = static_cast<CgVarspace *>(vec_elementAt(all, i));
    if (vs->v_space == DATA_MEMORY && vs != cg_spaces.stack) vec_addNotPresent(list, vs);
  }
  addAll(list, kor18_storage.bigramSpaces);
  if (kor18_storage.farSpace != nullptr) vec_addNotPresent(list, kor18_storage.farSpace);
  addAll(list, kor18_storage.legacySpaces);
  orlo_appendSpaces(list);
  return list;
}

vector *mach_sfrVarspaces(void) {
  if (kor18_storage.sfrSpaces == nullptr) kor18_storage.sfrSpaces = vec_new();
  return kor18_storage.sfrSpaces;
}

void mach_addVarspace(CgVarspace *reference, CgVarspace *vs) {
  vector *list = placementList();
  uint32_t at = vec_indexOf(list, reference);
  if (at == VEC_NO_INDEX || vec_indexOf(list, vs) != VEC_NO_INDEX) return;
  // The part of a split space is tried right after the part it was cut from.
  vec_insert(list, vs, at + 1);
}

void mach_removeVarspace(CgVarspace *vs) { vec_remove(placementList(), vs); }

bool mach_mayEnclose(CgVarspace *inner, CgVarspace *outer) {
  return !isBigram(inner) && !isBigram(outer);
}

bool mach_isNotLegacySpace(CgVarspace *vs, CgSymbol *sym) {
  (void)sym;
  return vs == nullptr || !orlo_isSection(vs->v_name);
}

// ---------------------------------------------------------------------------
// Whether a space may hold an object

bool mach_qualAllowsSpace(CgVarspace *vs, CgSymbol *sym) {
  if (vs == nullptr || sym == nullptr) return false;
  return qualifierGate(vs, sym, false);
}

bool mach_spaceFits(CgVarspace *vs, CgSymbol *sym) {
  if (vs == nullptr || sym == nullptr) return false;
  if (!qualifierGate(vs, sym, true)) return false;
  if (sym->s_flags & ABSADDR) {
    uint64_t a = sym->s_absaddr;
    if (sym->s_type != nullptr && typeIsBit(sym->s_type)) a /= 8;
    if (a < vs->v_start || a >= static_cast<uint64_t>(vs->v_start) + vs->v_size) return false;
  } else if (!(sym->s_flags & SF_FAKE) && (vs->v_flags & VS_ABSOLUTE)) {
    return false;
  }
  if (symIsFunction(sym) && (typeQualBits(sym->s_type) & QUAL_FAR)) {
    CgDeclPosition position(sym);
    alert_msgOnce(msg::qualifier_ignored, "far");
    sym->s_type = typeRemoveQual(sym->s_type, QUAL_FAR);
  }
  if (CgVarspace *own = orlo_symSectionSpace(sym)) return vs == own;
  // A section's space holds the objects of its sections only.
  if (orlo_isSection(vs->v_name)) return false;
  if (vs->v_bank == -2 && objectSize(sym) < kor18_storage.largestBank) return false;
  bool farObject = (typeQualBits(sym->s_type) & QUAL_FAR) != 0;
  if (!(vs->v_quals & QUAL_FAR)) return !farObject;
  if (!farObject) return false;
  kor18_storage.farVariables = true;
  return true;
}

bool mach_bigramTooBig(CgSymbol *sym, CgVarspace *vs) {
  if (sym == nullptr || vs == nullptr) return false;
  CgVarspace *own = symGetSpace(sym);
  if (own == nullptr || !isBigram(own)) return false;
  return vs->v_size < own->v_size || objectSize(sym) > own->v_size;
}

// A space that spans banks takes only frame requests that no bank can
// hold, as it takes only such objects of static duration: what fits a bank
// is reached there without a bank selection per byte.
bool mach_stackSpaceTakes(CgVarspace *vs, uint32_t bytes) {
  return vs != nullptr && (vs->v_bank != -2 || bytes >= kor18_storage.largestBank);
}

// ---------------------------------------------------------------------------
// Return values

// A reentrant function returns up to four bytes, and a value of eight (a
// 64-bit integer), in btemp, where its callers read them: its parameter
// area lies in its frame, below the arguments, so an eight-byte value
// stored there would overwrite the top of the caller's frame whenever the
// arguments are shorter, and nothing would read it back.
bool mach_retvalInMemory(CgType *type, CgSymbol *fn) {
  uint32_t size = typeSize(type);
  if (fn != nullptr && (fn->s_track & TR_REENTRANT)) return size > 4 && size != 8;
  return size > 1;
}

uint32_t mach_callRetPad(CgNode *call) {
  if (call == nullptr) return 0;
  CgSymbol *callee = nodeCallee(call->t_left);
  // the room for a result that a reentrant function leaves on the stack
  if (uint32_t r = kor18_retvalOnStack(callee)) return r;
  if (callee == nullptr || !callee->s_vastart || !(callee->s_track & TR_REENTRANT)) return 0;
  uint32_t ret = retvalParamBytes(callee);
  if (ret < 5) return 0;
  uint32_t args = 0;
  CgNode *list = call->t_right;
  if (list != nullptr && list->t_op == CALLARGS) {
    for (uint32_t i = 0; i < vec_size(list->t_list); ++i)
      args += nodeSize(static_cast<CgNode *>(vec_elementAt(list->t_list, i)));
  } else if (list != nullptr && list->t_op != EMPTY) {
    args = nodeSize(list);
  }
  return args < ret ? ret - args : 0;
}

// ---------------------------------------------------------------------------
// The NULL pseudo-object

CgSymbol *nullTargetSym(void) {
  Kor18Storage &k = kor18_storage;
  if (k.pseudoNull == nullptr) {
    k.pseudoNull = symNewAbsArray("NULL", 0, 0, 0);
    k.pseudoNull->s_storage = ST_STATIC;
    k.pseudoNull->s_space = cg_spaces.null;
  }
  return k.pseudoNull;
}
