// alloc: storage allocation.  Every global and static object gets a
// variable space before assembly is written; the space decides the psects
// that reserve its storage and the bank the code selects.  The data spaces
// are first cut around the objects at fixed addresses; each declared object
// then gets a first space; at last the whole program's objects are placed
// in two passes ordered by priority, honouring the space-selecting
// qualifiers as --addrqual= says, preferring the spaces that the functions
// using an object already use, and reporting objects that do not fit.  The
// target decides through its placement hooks which spaces exist, in which
// order they are tried and whether an object may go into a space.
#include "cg_storage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "alert.h"
#include "hash.h"
#include "matrix.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

// Turns each symbol's type, storage class and weight into a space recorded in its s_space. The
// order of calls matters: collectAbsObjects gathers the fixed objects, varspaceCutForAbsolutes
// shapes the spaces around them once, and symAllocateObjects then places the rest. symSelectSpace
// builds a candidate list and searchList walks it, asking varspaceFits about each space. The
// passes share the usage counters kept in the spaces: count raises them after each placement and
// varspaceFits reads them, so an object placed early takes room from those after it. The space,
// TR_PLACED and SF_DIDNT_FIT stay on the symbol between passes and steer the next search.
CgStorageState cg_storage;

namespace {

// Only the address of this object matters: SPACE_NOT_FOUND points at it, which keeps "nothing
// fits" apart from a null result.
CgVarspace notFoundSpace;

// The qualifier bits that choose where an object goes: everything outside
// 0x7ff3 (far, near, the bank qualifiers, bdata, const, rom, ram, overlay,
// __pack, eeprom).
constexpr uint64_t PLACEMENT_QUALS = ~static_cast<uint64_t>(0x7ff3);

// Storage-section mode bits.
enum : uint32_t {
  // The bits are combined into one mode per section, for example a cleared bit object gives 0x81
  // and a cleared far object 0x201. Two objects can share a section only when their whole modes
  // are equal.
  SECTION_CLEARED = 1,
  SECTION_INITIALISED = 32,
  SECTION_NOLOAD = 64,
  SECTION_BIT = 0x80,
  SECTION_EEPROM = 0x100,
  SECTION_FAR = 0x200,
};

template <typename T>
T *at(vector *v, uint32_t i) {
  return static_cast<T *>(vec_elementAt(v, i));
}

bool isWrapper(const CgType *t) { return t != nullptr && t->t_item == T_QUAL; }

bool isConstWrapper(const CgSymbol *sym) {
  return isWrapper(sym->s_type) && (sym->s_type->t_qual & cg_target.constQual);
}

bool isGlobalOrStatic(const CgSymbol *sym) {
  return sym->s_storage == ST_GLOBAL || sym->s_storage == ST_STATIC;
}

// Tests the fixed address alone; a symbol with only DYNABSADDR does not count as absolute here.
bool isAbsolute(const CgSymbol *sym) { return (sym->s_flags & ABSADDR) != 0; }

bool isBitObject(CgSymbol *sym) { return sym->s_type != nullptr && typeIsBit(sym->s_type); }

// The byte count an object needs: 1 for a bit object (its own byte), 0 for
// a function.
uint32_t objectBytes(CgSymbol *sym) {
  if (symIsFunction(sym)) return 0;
  if (isBitObject(sym)) return 1;
  return typeSize(sym->s_type);
}

// A null list holds nothing, so callers need not test the optional lists first.
bool onList(vector *list, const CgVarspace *vs) {
  return list != nullptr && vec_indexOf(list, const_cast<CgVarspace *>(vs)) != VEC_NO_INDEX;
}

// ---------------------------------------------------------------------------
// Cutting spaces

// The high part of a space split by an absolute object: every field of the
// space with its own serial, copies of the psects, the range [end, top).
CgVarspace *splitHigh(CgVarspace *vs, uint32_t end) {
  // Must run while vs still has its full size and old name, since both the top of the range and
  // the new name come from it. For a space [0x20, 0x80) and two bytes at 0x40, end is 0x42 and the
  // high part becomes [0x42, 0x80).
  CgVarspace *high =
      varspaceCreate(cache_printf("%sh", vs->v_name), vs->v_unitbits, vs->v_parent, vs->v_space, 0);
  // The structure copy below overwrites the whole new space. Its own serial, name and vectors are
  // saved first and put back, otherwise both halves would share the same vectors and serial.
  uint32_t serial = high->v_serial;
  vector *children = high->v_children, *vec1 = high->v_vec1, *vec2 = high->v_vec2;
  const char *name = high->v_name;
  *high = *vs;
  high->v_name = name;
  high->v_serial = serial;
  high->v_children = children;
  high->v_vec1 = vec1;
  high->v_vec2 = vec2;
  high->v_cstack = psectCopyHigh(vs->v_cstack);
  high->v_bss = psectCopyHigh(vs->v_bss);
  high->v_data = psectCopyHigh(vs->v_data);
  high->v_idata = psectCopyHigh(vs->v_idata);
  high->v_nv = psectCopyHigh(vs->v_nv);
  uint32_t top = vs->v_start + vs->v_size;
  high->v_start = end;
  high->v_size = top - end;
  high->v_flags |= VS_CUT;
  return high;
}

// Called after splitHigh: renaming first would build the high part's name from the low one. Psects
// the space lacks are null and are passed over.
void renameLow(CgVarspace *vs) {
  vs->v_name = cache_printf("%sl", vs->v_name);
  CgPsect *psects[] = {vs->v_cstack, vs->v_bss, vs->v_data, vs->v_idata, vs->v_nv};
  for (CgPsect *p : psects)
    if (p != nullptr) p->pd_name = cache_printf("%sl", p->pd_name);
}

// Takes the bytes [a, e) of one fixed object out of each data space they overlap. A space can lose
// its top, its bottom or its middle, or be wholly covered. The walk goes on after a hit, because
// several spaces may overlap the object; s_space is left at the last one that contains its first
// byte.
void cutAround(CgSymbol *x, std::vector<CgVarspace *> &removed) {
  // Const globals and statics belong to the code space, so they cut nothing out of the data
  // spaces.
  if (isGlobalOrStatic(x) && isConstWrapper(x)) {
    x->s_space = cg_spaces.code;
    return;
  }
  uint64_t a = x->s_absaddr;
  uint64_t s = typeSize(x->s_type);
  // The address of a bit object counts bits, while the spaces are measured in bytes. Bit address
  // 0x105 is 261, and 261 / 8 gives byte 0x20; that whole byte is taken out.
  if (isBitObject(x)) {
    a /= 8;
    s = 1;
  }
  if (x->s_space == nullptr || !(x->s_space->v_flags & VS_ABSOLUTE)) x->s_space = cg_spaces.abs;
  uint64_t e = a + s;
  // The spaces made by a split join the list behind the others: their
  // range lies above the object, so the walk passes over them.
  uint32_t count = vec_size(cg_spaces.varspaceList);
  // The count is fixed before the loop because splitHigh adds spaces. The next object's walk takes
  // a new count and so sees the high parts, which lets several objects cut the same original
  // space.
  for (uint32_t i = 0; i < count; ++i) {
    CgVarspace *v = at<CgVarspace>(cg_spaces.varspaceList, i);
    uint64_t start = v->v_start, end = start + v->v_size;
    if (v->v_space != 1 || start >= e || a >= end || (v->v_flags & VS_NOPLACE) ||
        !mach_isNotLegacySpace(v, x))
      continue;
    // A covered space stays in the list with its old range until all objects are done, so it has
    // to be skipped here or it would be cut or removed twice.
    if (std::find(removed.begin(), removed.end(), v) != removed.end()) continue;
    if (a > start) {
      x->s_space = v;
      if (e < end) {
        // The high part is made before the size of v is reduced, as its top is computed from that
        // size.
        CgVarspace *high = splitHigh(v, static_cast<uint32_t>(e));
        v->v_size = static_cast<uint32_t>(a - start);
        v->v_flags |= VS_CUT;
        renameLow(v);
        // The high part has to join the same special lists as its low part, or stack and bit
        // objects would not find it.
        if (onList(cg_spaces.cstackSpaces, v)) vec_add(cg_spaces.cstackSpaces, high);
        if (onList(cg_spaces.bitSpaces, v)) vec_add(cg_spaces.bitSpaces, high);
        mach_addVarspace(v, high);
      } else {
        v->v_size = static_cast<uint32_t>(a - start);
        v->v_flags |= VS_CUT;
      }
      continue;
    }
    // An object that begins below the space does not take it as its own, but the space still loses
    // the bytes they share.
    if (a == start) x->s_space = v;
    if (e < end) {
      v->v_start = static_cast<uint32_t>(e);
      v->v_size = static_cast<uint32_t>(end - e);
      v->v_flags |= VS_CUT;
    } else {
      // Nothing of the space is left. It is only noted here, since symbols, this one perhaps among
      // them, still point to it; varspaceCutForAbsolutes moves them later.
      removed.push_back(v);
    }
  }
  if (x->s_space == nullptr) x->s_space = cg_spaces.abs;
}

// ---------------------------------------------------------------------------
// Storage sections

uint32_t sectionMode(CgSymbol *x) {
  uint32_t mode;
  switch (x->s_classlist) {
    case GL_CLEARED:
      mode = SECTION_CLEARED;
      break;
    case GL_INITIALISED:
      mode = SECTION_INITIALISED;
      break;
    case GL_NOLOAD:
      mode = SECTION_NOLOAD;
      break;
    default:
      return 0;
  }
  // The qualifier is looked up by name and may have no bits on this target; the test for 0 covers
  // that.
  uint64_t eeprom = qualBitsNamed("eeprom");
  if (eeprom != 0 && (typeQualBits(x->s_type) & eeprom)) mode |= SECTION_EEPROM;
  if (isBitObject(x)) mode |= SECTION_BIT;
  if (typeQualBits(x->s_type) & QUAL_FAR) mode |= SECTION_FAR;
  return mode;
}

CgPsect *sectionPsect(const char *name, const char *flags, uint32_t kind, bool bit) {
  CgPsect *p = psectMake(CgPsect{});
  p->pd_name = name;
  p->pd_width = bit ? 1 : 2;
  p->pd_flags = flags;
  p->pd_kind = kind + (bit ? uint32_t{PK_BIT} : 0u);
  return p;
}

// The first object placed in a section fixes its mode, and only the psects that mode needs are
// made: one for cleared or unloaded data, two for initialised data, whose initial values go in a
// psect named with a leading "i" in space 0.
CgVarspace *makeSectionSpace(CgSection *section, uint32_t mode) {
  bool bit = (mode & SECTION_BIT) != 0;
  section->sc_flags = mode;
  CgVarspace *vs = varspaceNew(section->sc_name);
  // Taken out of the general list so that the ordinary search never offers it to objects outside
  // the section. symAllocatePass resets the counters of sectionSpaces separately for this reason.
  vec_remove(cg_spaces.varspaceList, vs);
  vec_add(cg_spaces.sectionSpaces, vs);
  vs->v_space = 1;
  vs->v_flags = VS_SECTION | (bit ? uint32_t{VS_BIT} : 0u);
  vs->v_unitbits = bit ? 1 : 8;
  vs->v_size = 0x8FFFFFF;
  vs->v_start = 0;
  vs->v_quals = 0;
  const char *name = cache_printf("%s", section->sc_name);
  const char *flags = cache_printf("space=%d%s", 1, bit ? ",bit" : "");
  uint32_t k = cg_target.spacePsectKind;
  if (mode & SECTION_CLEARED) {
    vs->v_bss = sectionPsect(name, flags, k + PK_BSS, bit);
  } else if (mode & SECTION_INITIALISED) {
    vs->v_data = sectionPsect(name, flags, k + PK_DATA, bit);
    vs->v_idata = sectionPsect(cache_printf("i%s", section->sc_name), cache_printf("space=%d", 0),
                               k + PK_IDATA, bit);
  } else {
    vs->v_nv = sectionPsect(name, flags, k + PK_NV, bit);
  }
  // Set before the target hook runs, because the hook is given only the section and reaches the
  // new space through it.
  section->sc_space = vs;
  mach_psectClassFlags(section);
  return vs;
}

// The space of the object's storage section; null to go on with the normal
// choice.
CgVarspace *sectionSpace(CgSymbol *x) {
  CgSection *section = x->s_section;
  uint32_t mode = sectionMode(x);
  if (mode == 0) return nullptr;
  if (section->sc_space == nullptr) return makeSectionSpace(section, mode);
  if (section->sc_flags == mode || section->sc_flags == 0) return section->sc_space;
  alert_msgOnce(msg::variable_is_incompatible_with_other_objects, symName(x), section->sc_name);
  return nullptr;
}

// ---------------------------------------------------------------------------
// The candidate search

// The first space of the list that may take the object, with the
// preference for the space it already has.
CgVarspace *searchList(CgSymbol *x, vector *list) {
  CgVarspace *current = x->s_space;
  bool preferred = false;
  if (current != nullptr && onList(list, current)) {
    // With SF_DIDNT_FIT already set, the search resumes at the current space without testing it
    // first, so the spaces before it are not tried again. The loop still checks the fit before
    // returning anything.
    if ((x->s_flags & SF_DIDNT_FIT) || varspaceFits(current, x))
      preferred = true;
    else
      x->s_flags |= SF_DIDNT_FIT;
  }
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *candidate = at<CgVarspace>(list, i);
    if (preferred && candidate != current && !mach_bigramTooBig(x, candidate)) continue;
    // The preference ends at the first space really examined; from there on the rest of the list
    // is tried in order.
    preferred = false;
    if (varspaceFits(candidate, x)) return candidate;
  }
  return nullptr;
}

// Relies on the order of the storage classes: those up to ST_REGISTER are the parameters and
// automatics.
bool isParamOrAuto(const CgSymbol *sym) { return sym->s_storage <= ST_REGISTER; }

// ---------------------------------------------------------------------------
// Allocation passes

bool placementQualified(const CgSymbol *sym) {
  return isWrapper(sym->s_type) && (sym->s_type->t_qual & PLACEMENT_QUALS);
}

void warnExtern(CgSymbol *sym) {
  // candidates runs again in each pass; the set keeps the warning to one per symbol.
  if (!cg_storage.warnedExtern.insert(sym).second) return;
  alert_msgNoLine(msg::external_declaration_for_identifier_doesn_t, symName(sym));
}

// Collects the objects a pass has to place. Extern objects are left out, with a warning unless a
// space qualifier tells where they live, and absolute ones are left out because cutting has
// already settled them.
std::vector<CgSymbol *> candidates(bool qualifiedOnly) {
  std::vector<CgSymbol *> out;
  vector *lists[] = {cg_globals.noloadList, cg_globals.clearedList, cg_globals.initList};
  for (vector *list : lists)
    for (uint32_t i = 0; i < vec_size(list); ++i) {
      CgSymbol *x = at<CgSymbol>(list, i);
      if (symIsExtern(x)) {
        if (!(isWrapper(x->s_type) && (x->s_type->t_qual & cg_spaces.spaceQualMask))) warnExtern(x);
        continue;
      }
      if (isAbsolute(x)) continue;
      if (qualifiedOnly && !placementQualified(x)) continue;
      out.push_back(x);
    }
  return out;
}

// A space among those of the functions that use the object (not the
// software stack, which holds the frames of reentrant functions).
CgVarspace *usersSpace(CgSymbol *x) {
  auto fits = [x](CgVarspace *vs) { return vs != cg_spaces.stack && varspaceFits(vs, x); };
  vector *users = x->s_reachedby;
  for (uint32_t i = 0; i < vec_size(users); ++i) {
    CgSymbol *f = at<CgSymbol>(users, i);
    if (f == nullptr || !symIsFunction(f)) continue;
    if (f->s_parsize != 0 && fits(f->s_space)) return f->s_space;
    for (uint32_t j = 0; j < vec_size(f->s_locals); ++j) {
      CgSymbol *local = at<CgSymbol>(f->s_locals, j);
      if ((local->s_track & TR_NOTREG) && fits(local->s_space)) return local->s_space;
    }
  }
  return nullptr;
}

// Bits are counted apart from bytes, and unloaded bits apart from the others, matching the counter
// varspaceFits reads for the same object. The sums over child spaces are renewed at once so that
// the next fit test sees this object.
void count(CgVarspace *vs, CgSymbol *x, uint32_t n) {
  if (isBitObject(x)) {
    if (x->s_classlist == GL_NOLOAD)
      ++vs->v_nvbits;
    else
      ++vs->v_bits;
  } else {
    vs->v_bytes += n;
  }
  varspaceSumChildren();
}

// Gives the members of sym's views, and their members in turn, the same space. SF_PROPAGATING
// marks the symbols on the current path, so a type that leads back to itself ends the recursion.
void propagate(CgSymbol *sym, CgVarspace *vs) {
  vector *views = sym->s_membviews;
  for (uint32_t i = 0; i < vec_size(views); ++i) {
    CgMemberView *view = at<CgMemberView>(views, i);
    for (uint32_t j = 0; view != nullptr && j < vec_size(view->mv_members); ++j) {
      CgSymbol *m = at<CgSymbol>(view->mv_members, j);
      if (m == nullptr || (m->s_flags & SF_PROPAGATING)) continue;
      m->s_space = vs;
      m->s_flags |= SF_PROPAGATING;
      propagate(m, vs);
      m->s_flags &= ~SF_PROPAGATING;
    }
  }
}

// With ADDRQUAL_REQUIRE the qualified objects go first every time; with ADDRQUAL_REQUEST only
// until allocDoneOnce is set.
bool qualifiedFirstApplies(void) {
  return cg_run.addrqualMode == ADDRQUAL_REQUIRE ||
         (cg_run.addrqualMode == ADDRQUAL_REQUEST && !cg_run.allocDoneOnce);
}

// Objects made by the whole-program pass for special-function registers
// come after all others, among themselves by serial.
int sfrOrder(CgSymbol *a, CgSymbol *b) {
  bool sa = (a->s_flags & SF_SFR) != 0, sb = (b->s_flags & SF_SFR) != 0;
  if (sa != sb) return sa ? 1 : -1;
  if (sa) return a->s_serial < b->s_serial ? -1 : a->s_serial > b->s_serial ? 1 : 0;
  return 0;
}

// A strict ordering as std::stable_sort requires: equal symbols compare false both ways. Higher
// priority comes first, and the serial breaks ties so that the result does not depend on the order
// of the lists.
bool orderBy(CgSymbol *a, CgSymbol *b, bool sizeOrder) {
  if (int c = sfrOrder(a, b)) return c < 0;
  if (a->s_flags & SF_SFR) return false;
  int64_t pa = allocPriority(a, sizeOrder), pb = allocPriority(b, sizeOrder);
  if (pa != pb) return pa > pb;
  return a->s_serial < b->s_serial;
}

}  // namespace

CgVarspace *const SPACE_NOT_FOUND = &notFoundSpace;

// The reader's position is saved before it is replaced, and the destructor puts it back, so
// messages issued during the object's lifetime name the declaration of sym. Without a symbol or
// file name the position stays as it was.
CgDeclPosition::CgDeclPosition(CgSymbol *sym)
    : file_(pcode_reader.curFile), line_(pcode_reader.curLine) {
  if (sym != nullptr && sym->s_filename != nullptr)
    place(cache_string(sym->s_filename), sym->s_line);
}

CgDeclPosition::~CgDeclPosition() { place(file_, line_); }

void CgDeclPosition::place(const char *file, uint32_t line) {
  pcode_reader.curFile = file;
  pcode_reader.curLine = line;
  // The message system reads the line through an int pointer.
  alert_setLocation(file, reinterpret_cast<const int *>(&pcode_reader.curLine), nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Spaces around absolute objects

void collectAbsObjects(void) {
  globalsInit();
  if (vector *legacy = orlo_absSectionSyms()) {
    for (uint32_t i = 0; i < vec_size(legacy); ++i) {
      CgSymbol *sym = at<CgSymbol>(legacy, i);
      DB_ASSERT(sym->s_flags & (ABSADDR | DYNABSADDR));
      DB_ASSERT(sym->s_storage >= ST_GLOBAL);
      DB_ASSERT(sym->s_class == CLASS_VAR);
      vec_addNotPresent(cg_globals.alloc_list, sym);
    }
  }
  if (cg_storage.absObjects == nullptr) cg_storage.absObjects = vec_new();
  vector *all = cg_globals.alloc_list;
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgSymbol *sym = at<CgSymbol>(all, i);
    if (isAbsolute(sym)) vec_addNotPresent(cg_storage.absObjects, sym);
  }
}

void varspaceCutForAbsolutes(void) {
  // Cutting changes the spaces in place, so a second run would split the remaining pieces again.
  if (cg_storage.spacesCut) return;
  cg_storage.spacesCut = true;
  std::vector<CgVarspace *> removed;
  vector *objects = cg_storage.absObjects;
  for (uint32_t i = 0; i < vec_size(objects); ++i) {
    CgSymbol *x = at<CgSymbol>(objects, i);
    if (symIsFunction(x) || !isAbsolute(x)) continue;
    cutAround(x, removed);
  }
  // The space leaves every list before its symbols are reassigned, otherwise the new search could
  // return it. A symbol that lands in another space awaiting removal is moved again when that
  // one's turn comes.
  for (CgVarspace *v : removed) {
    vec_remove(cg_spaces.cstackSpaces, v);
    vec_remove(cg_spaces.bitSpaces, v);
    vec_remove(cg_spaces.varspaceList, v);
    mach_removeVarspace(v);
    symReassignSpaces(v);
  }
  varspaceLinkOnce();
  varspaceBuildGraph();
}

// ---------------------------------------------------------------------------
// Choosing a space

bool varspaceFits(CgVarspace *vs, CgSymbol *sym) {
  if (vs == nullptr || vs == SPACE_NOT_FOUND || !mach_spaceFits(vs, sym)) return false;
  // The software stack's space measures the stack (its size is the depth
  // the placement of the frames found): no object is placed in it, its
  // psects would put the object on top of the space's real neighbours.
  if (vs == cg_spaces.stack) return false;
  bool function = symIsFunction(sym);
  // A fixed object is accepted only by a space marked VS_ABSOLUTE; functions are exempt from this
  // rule.
  if (isAbsolute(sym) && !function && !(vs->v_flags & VS_ABSOLUTE)) return false;
  if (sym->s_classlist == GL_INITIALISED && vs->v_data == nullptr) return false;
  uint32_t n = objectBytes(sym);
  if (!function && isBitObject(sym)) {
    if (vs->v_unitbits != 1) return false;
    uint32_t bits = sym->s_classlist == GL_NOLOAD ? vs->v_nvbits : vs->v_bits;
    // A partly used byte has room for another bit, so with 3 bits counted the answer is yes
    // without a size check. With 8 counted a new byte is needed, and the test goes on with n = 1.
    if (bits % 8 != 0) return true;
  } else if (vs->v_unitbits < 8) {
    return false;
  }
  // The sum is made in 64 bits so that a large object cannot wrap around and seem to fit.
  if (vs->v_size == 0 || static_cast<uint64_t>(usageSize(vs)) + n > vs->v_size) return false;
  return spacesCanHold(vs, n);
}

// Null means there is nothing to choose or the failure was already reported, while
// SPACE_NOT_FOUND, given only when report is false, tells the caller it may try another order. A
// section takes precedence over all other rules.
CgVarspace *symSelectSpace(CgSymbol *sym, bool report) {
  CgDeclPosition position(sym);
  if (sym->s_section != nullptr)
    if (CgVarspace *vs = sectionSpace(sym)) return vs;
  if (symIsFunction(sym)) return nullptr;
  if (symIsExtern(sym) && !(typeQualBits(sym->s_type) & cg_spaces.spaceQualMask)) return nullptr;

  vector *list = nullptr;
  bool haveList = false;
  bool bit = isBitObject(sym);
  uint32_t size = bit ? 1 : typeSize(sym->s_type);
  if (bit) {
    list = cg_spaces.bitSpaces;
    haveList = true;
  } else if (cg_run.addrqualMode != ADDRQUAL_IGNORE && isWrapper(sym->s_type) &&
             (sym->s_type->t_qual & cg_spaces.spaceQualMask)) {
    uint64_t quals = sym->s_type->t_qual & cg_spaces.spaceQualMask;
    // The qualifiers together form the key, so a combination with no entry in the matrix falls
    // through to the default list below.
    list = static_cast<vector *>(matrix_get(cg_spaces.spacesByQual, quals));
    haveList = list != nullptr;
  }
  if (!haveList) {
    vector *sfr = isAbsolute(sym) ? mach_sfrVarspaces() : nullptr;
    if (sfr != nullptr && vec_size(sfr) != 0)
      list = sfr;
    else
      list = isParamOrAuto(sym) ? cg_spaces.cstackSpaces : mach_allVarspaces();
  }

  if (CgVarspace *vs = searchList(sym, list)) return vs;
  // A second search over the default list lets an object ignore its qualifier when its own spaces
  // are full. ADDRQUAL_REQUIRE forbids that, and bit objects have no other spaces to go to.
  if (list != cg_spaces.varspaceList && !bit && cg_run.addrqualMode != ADDRQUAL_REQUIRE) {
    vector *retry = isParamOrAuto(sym) ? cg_spaces.cstackSpaces : mach_allVarspaces();
    if (retry != list)
      if (CgVarspace *vs = searchList(sym, retry)) return vs;
  }
  if (isAbsolute(sym) && (sym->s_space == nullptr || !(sym->s_space->v_flags & VS_ABSOLUTE)))
    return cg_spaces.abs;
  if (!report) return SPACE_NOT_FOUND;
  alert_msg(msg::could_not_find_space_byte_for, static_cast<long>(size), size == 1 ? "" : "s",
            symName(sym));
  return nullptr;
}

// A local or parameter of a reentrant function goes to the software stack, which varspaceFits
// refuses to everything, so it must be assigned here directly. Reporting is on, hence
// SPACE_NOT_FOUND is never stored in a symbol.
void symAssignSpace(CgSymbol *sym) {
  if (orlo_setSymSpace(sym)) return;
  CgSymbol *owner = symOwnerFunc(sym);
  bool globalConst = isGlobalOrStatic(sym) && isConstWrapper(sym);
  if (owner != nullptr && (owner->s_track & TR_REENTRANT) && !isGlobalOrStatic(sym)) {
    sym->s_space = cg_spaces.stack;
    return;
  }
  sym->s_space = globalConst ? cg_spaces.code : symSelectSpace(sym, true);
}

void symReassignSpaces(CgVarspace *removed) {
  vector *entries = hash_values(cg_sym.table);
  for (uint32_t i = 0; i < vec_size(entries); ++i)
    for (CgSymbol *s = at<CgSymbol>(entries, i); s != nullptr; s = s->s_outer) {
      if (s->s_space != removed) continue;
      // Cleared first so that searchList does not prefer the removed space, and so that a fixed
      // object falls back to cg_spaces.abs.
      s->s_space = nullptr;
      symAssignSpace(s);
    }
  vec_destroy(entries);
}

void symPropagateSpace(CgSymbol *sym) {
  if (sym->s_flags & SF_PROPAGATING) return;
  sym->s_flags |= SF_PROPAGATING;
  propagate(sym, sym->s_space);
  sym->s_flags &= ~SF_PROPAGATING;
}

// ---------------------------------------------------------------------------
// Placing the whole program's objects

int64_t allocPriority(CgSymbol *sym, bool sizeOrder) {
  if (isAbsolute(sym)) return 0;
  uint32_t s = typeSize(sym->s_type);
  // Keeps the division at the end from dividing by 0 for a type without a size.
  if (s == 0) s = 1;
  int64_t weight, divisor;
  if (sizeOrder) {
    weight = s;
    divisor = 1;
  } else {
    weight = static_cast<uint32_t>(sym->s_weight * typeAvgMemberSize(sym->s_type));
    divisor = s;
  }
  uint64_t quals = typeQualBits(sym->s_type);
  uint32_t mode = cg_run.addrqualMode;
  if (mode == ADDRQUAL_IGNORE || mode == ADDRQUAL_REJECT) {
    if (quals & QUAL_NEAR) weight *= 3;
  } else if (isWrapper(sym->s_type) && (quals & PLACEMENT_QUALS)) {
    // Returned without the scaling below: a weight of 10 gives 0x40000009. The limit on the weight
    // keeps the sum within 31 bits.
    if (mode == ADDRQUAL_REQUIRE) return std::min<int64_t>(weight, 0x3FFFFFFF) + 0x3FFFFFFF;
    if (mode == ADDRQUAL_REQUEST) weight *= 3;
  }
  if (isBitObject(sym)) weight = 2 * weight + 5;
  if (quals & QUAL_VOLATILE) weight *= 2;
  if (sym->s_classlist != GL_NOLOAD) weight += 5;
  // Multiplied by 256 before dividing, so that fractions of the density still separate large
  // objects.
  return weight * 256 / divisor;
}

bool allocOrderByDensity(CgSymbol *a, CgSymbol *b) { return orderBy(a, b, false); }

bool allocOrderBySize(CgSymbol *a, CgSymbol *b) { return orderBy(a, b, true); }

int symAllocatePass(vector *placed, bool qualifiedOnly, bool report,
                    bool (*before)(CgSymbol *, CgSymbol *)) {
  for (vector *spaces : {cg_spaces.varspaceList, cg_spaces.sectionSpaces})
    for (uint32_t i = 0; i < vec_size(spaces); ++i) {
      CgVarspace *vs = at<CgVarspace>(spaces, i);
      // Each pass counts from zero, since it places its objects anew; leftovers of a failed pass
      // would make the spaces look full.
      vs->v_bytes = vs->v_bits = vs->v_nvbits = 0;
    }
  classifyGlobals();
  std::vector<CgSymbol *> order = candidates(qualifiedOnly);
  std::stable_sort(order.begin(), order.end(), before);
  for (CgSymbol *x : order) {
    uint32_t n = symIsFunction(x) ? 0 : typeSize(x->s_type);
    CgVarspace *vs = usersSpace(x);
    // The users' space is taken only for an object not placed before, and only in the unqualified
    // pass. One already marked TR_PLACED goes through symSelectSpace, which prefers the space it
    // has.
    if (vs == nullptr || (x->s_track & TR_PLACED) || qualifiedOnly) vs = symSelectSpace(x, report);
    // Returns 1 also when symSelectSpace gave null, so the caller does not retry; only
    // SPACE_NOT_FOUND yields 0. Either way the pass stops at this object.
    if (vs == nullptr) return 1;
    if (vs == SPACE_NOT_FOUND) return 0;
    if (vs != x->s_space) {
      x->s_space = vs;
      symPropagateSpace(x);
      // The list collects only objects whose space changed, each once.
      if (placed != nullptr) vec_addNotPresent(placed, x);
    }
    x->s_track |= TR_PLACED;
    count(vs, x, n);
  }
  return 1;
}

// Each stage first tries density order silently. If an object finds no space, it starts over with
// the largest objects first, which leaves the small ones to fill the gaps, and this time reports a
// failure. The general stage covers the qualified objects again, because its pass resets the
// counters.
void symAllocateObjects(vector *placed, int stage) {
  if (stage == ALLOC_QUALIFIED_FIRST) {
    if (!qualifiedFirstApplies()) return;
    if (symAllocatePass(placed, true, false, allocOrderByDensity) == 0 && qualifiedFirstApplies())
      symAllocatePass(placed, true, true, allocOrderBySize);
    return;
  }
  if (symAllocatePass(placed, false, false, allocOrderByDensity) == 0)
    symAllocatePass(placed, false, true, allocOrderBySize);
}
