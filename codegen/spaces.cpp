// spaces: start-up of the program model and the variable spaces: the fixed
// spaces, one space per address range of every data class the target
// accepts with its psects and bit twin, the containment order of the
// spaces, their usage totals and their index by space-selecting qualifier.
#include "cg_varspace.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dag.h"
#include "lists.h"
#include "matrix.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"

// Sets up cg_spaces, the state that the functions here share, and keeps its lists in order.
// symInit makes the fixed spaces, then a byte space and, where the target wants one, a bit space
// for each address range, and indexes them by qualifier. Later varspaceLinkParents picks parents
// by address range, varspaceBuildGraph turns those links into child lists and graph arcs, and
// varspaceSumChildren adds up usage over that graph, so they must run in that order. Several steps
// sort varspaceList in place, so a position in it does not identify a space.
CgSpaceState cg_spaces;

namespace {

CgVarspace *spaceAt(vector *v, uint32_t i) {
  return static_cast<CgVarspace *>(vec_elementAt(v, i));
}

// Stable insertion sort with a "sorts before" test.  Safe and deterministic
// whatever the test says: the orders of this module are defined by
// comparisons of several keys, not by one key.
void sortSpaces(vector *v, bool (*before)(const CgVarspace *, const CgVarspace *)) {
  if (v == nullptr) return;
  uint32_t n = vec_size(v);
  for (uint32_t i = 1; i < n; ++i) {
    CgVarspace *x = spaceAt(v, i);
    uint32_t j = i;
    // Stops at the first left neighbour that x does not sort before, so elements that tie keep
    // their order.
    while (j > 0 && before(x, spaceAt(v, j - 1))) {
      vec_setAt(v, spaceAt(v, j - 1), j);
      --j;
    }
    vec_setAt(v, x, j);
  }
}

// The placement order of varspaceIndexByQual.
bool placementBefore(const CgVarspace *a, const CgVarspace *b) {
  if (a->v_index != b->v_index) return a->v_index < b->v_index;
  bool pa = a->v_parent != nullptr, pb = b->v_parent != nullptr;
  if (pa != pb) return pa;
  // Reached only when both or neither have a parent, so this settles a nested pair: the inner
  // space goes ahead of the one that holds it.
  if (a->v_parent == b) return true;
  if (b->v_parent == a) return false;
  if (a->v_size != b->v_size) return a->v_size > b->v_size;
  // Serials come from a running counter, so this last key decides between spaces that tie on all
  // the others; the one created later goes first.
  return a->v_serial > b->v_serial;
}

// Size, then start, then serial, all descending.
bool sizeBefore(const CgVarspace *a, const CgVarspace *b) {
  if (a->v_size != b->v_size) return a->v_size > b->v_size;
  if (a->v_start != b->v_start) return a->v_start > b->v_start;
  return a->v_serial > b->v_serial;
}

// Children before their parents, then index ascending, start and serial
// descending.
bool childrenFirst(const CgVarspace *a, const CgVarspace *b) {
  if (b->v_parent == a) return false;
  if (a->v_parent == b) return true;
  if (a->v_index != b->v_index) return a->v_index < b->v_index;
  if (a->v_start != b->v_start) return a->v_start > b->v_start;
  return a->v_serial > b->v_serial;
}

// The name and flags are kept as pointers and must outlive the descriptor, which
// cg_spaces.ownedPsects owns. Flags may be null.
CgPsect *newPsect(const char *name, uint32_t width, const char *flags, uint32_t kind) {
  CgPsect *p = psectMake(CgPsect{});
  p->pd_name = name;
  p->pd_width = width;
  p->pd_flags = flags;
  p->pd_kind = kind;
  return p;
}

// Links a chain behind the last descriptor of the first (nothing when the
// first is null).
void psectAppend(CgPsect *first, CgPsect *chain) {
  if (first == nullptr) return;
  while (first->pd_next != nullptr) first = first->pd_next;
  // The chain must not already hang behind `first`: that would close a ring, and the walk above
  // would not end on the next call.
  first->pd_next = chain;
}

// The first run of digits in the name is the bank: "BANK12" gives 12, and a name without digits
// gives -3, the value varspaceCreate also starts with.
int32_t bankFromName(const char *name) {
  const char *p = name;
  while (*p != '\0' && !isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == '\0') return -3;
  // The loop stops once n passes 0x7FFFFFFF, so n stays far below the 64-bit limit and the return
  // can cap it.
  uint64_t n = 0;
  while (isdigit(static_cast<unsigned char>(*p)) && n <= 0x7FFFFFFF) n = n * 10 + (*p++ - '0');
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

// Takes the space out of the list that lookups and sorts use. It stays in allSpaces, so the object
// is not freed and its name becomes free again.
void removeSpace(CgVarspace *vs) { vec_remove(cg_spaces.varspaceList, vs); }

// Frees the qualifier index with the space lists it holds.
void destroyQualIndex(void) {
  matrix *m = cg_spaces.spacesByQual;
  if (m == nullptr) return;
  // The lists are reached through the cells, so they have to go before the matrix does.
  skiplist_foreach(m->cells, nullptr, [](void *, void *, void *value) {
    vec_destroy(static_cast<vector *>(static_cast<matrix_cell *>(value)->value));
    return 0;
  });
  matrix_destroy(m);
  cg_spaces.spacesByQual = nullptr;
}

// The five psects of a byte space of class `cls` in chip memory space `n`.
void makeBytePsects(CgVarspace *vs, const char *cls, uint32_t n) {
  const char *name = vs->v_name;
  const char *flags = cache_printf("class=%s,space=%u,noexec", cls, n);
  uint32_t k = cg_target.spacePsectKind;
  vs->v_cstack = newPsect(cache_printf("cstack%s", name), 2, flags, k + PK_CSTACK);
  vs->v_bss = newPsect(cache_printf("bss%s", name), 2, flags, k + PK_BSS);
  vs->v_data = newPsect(cache_printf("data%s", name), 2, flags, k + PK_DATA);
  // The flags stay null here because they include the delta, which makeRangeSpaces reads only
  // after the target has shaped the space.
  vs->v_idata = newPsect(cache_printf("idata%s", name), 2, nullptr, k + PK_IDATA);
  vs->v_nv = newPsect(cache_printf("nv%s", name), 2, flags, k + PK_NV);
}

// The five psects of a bit space made for byte space `byteName`.
void makeBitPsects(CgVarspace *vs, const char *byteName, const char *cls, uint32_t n) {
  const char *flags = cache_printf("class=%s,bit,space=%u,noexec", cls, n);
  uint32_t k = cg_target.spacePsectKind + PK_BIT;
  // The names are built from the byte space's name, not the bit space's: for "RAM" this is
  // "bitcstackRAM", while the space itself is "BITRAM".
  vs->v_cstack = newPsect(cache_printf("bitcstack%s", byteName), 1, flags, k + PK_CSTACK);
  vs->v_bss = newPsect(cache_printf("bitbss%s", byteName), 1, flags, k + PK_BSS);
  vs->v_data = newPsect(cache_printf("bitdata%s", byteName), 1, flags, k + PK_DATA);
  vs->v_idata = newPsect(cache_printf("bitidata%s", byteName), 1,
                         cache_printf("class=CODE,space=%d,noexec", 0), k + PK_IDATA);
  vs->v_nv = newPsect(cache_printf("bitnv%s", byteName), 1, flags, k + PK_NV);
}

// Call this only once the target has accepted the space, since removeSpace does not clean
// cstackSpaces. The psect is null here if the target's setup dropped it.
void joinCstack(CgVarspace *vs) {
  if (vs->v_cstack == nullptr) return;
  vs->v_flags |= VS_CSTACK;
  vec_add(cg_spaces.cstackSpaces, vs);
}

// The spaces of one address range of a class the target accepts.
void makeRangeSpaces(mem_space *ms, mem_class *cls, int32_t bank, uint32_t i, mem_range *r) {
  // The first range takes the plain class name and later ones a suffix: "RAM", "RAM_1", "RAM_2".
  const char *name = i == 0 ? cls->cl_name : cache_printf("%s_%u", cls->cl_name, i);
  CgVarspace *vs = varspaceCreate(name, 8, nullptr, static_cast<int32_t>(ms->ms_id), 0);
  vs->v_start = r->lo;
  // Both ends belong to the range: 0x20 to 0x7F gives 0x60.
  vs->v_size = r->hi - r->lo + 1;
  vs->v_class = cls;
  vs->v_bank = bank;
  vs->v_quals = static_cast<uint32_t>(cls->cl_attr);
  makeBytePsects(vs, cls->cl_name, ms->ms_id);
  // The psects are made first so that the target can alter them. A refused byte space gets no bit
  // space either.
  if (!mach_setupVarspace(vs, cls)) {
    removeSpace(vs);
    return;
  }
  joinCstack(vs);
  // Flags that the target set itself are kept; only null ones are filled in.
  if (vs->v_idata != nullptr && vs->v_idata->pd_flags == nullptr)
    vs->v_idata->pd_flags =
        cache_printf("class=CODE,space=%d,delta=%u,noexec", 0, vs->v_idata->pd_delta);
  if (!mach_hasBitSpace(cls)) return;

  CgVarspace *bit = varspaceCreate(cache_concat("BIT", vs->v_name), 1, vs,
                                   static_cast<int32_t>(ms->ms_id), VS_BIT);
  // the address range of the class, as the byte space had it: the target
  // shapes the bit space as it shaped the byte space
  bit->v_start = r->lo;
  bit->v_size = r->hi - r->lo + 1;
  bit->v_class = cls;
  bit->v_bank = bank;
  bit->v_quals = static_cast<uint32_t>(cls->cl_attr);
  makeBitPsects(bit, vs->v_name, cls->cl_name, ms->ms_id);
  // A refused bit space leaves the byte space in place, its psect chains untouched.
  if (!mach_setupVarspace(bit, cls)) {
    removeSpace(bit);
    return;
  }
  // From here on, walking a byte psect's chain also reaches the matching bit psect, which the bit
  // space still points to directly.
  psectAppend(vs->v_cstack, bit->v_cstack);
  psectAppend(vs->v_bss, bit->v_bss);
  psectAppend(vs->v_data, bit->v_data);
  psectAppend(vs->v_idata, bit->v_idata);
  psectAppend(vs->v_nv, bit->v_nv);
  joinCstack(bit);
  vec_add(cg_spaces.bitSpaces, bit);
}

// These are the spaces whose parents varspaceLinkParents works out afresh; the others keep the
// parent they were created with.
bool isDataNotFixed(const CgVarspace *vs) {
  return vs->v_space == 1 && !(vs->v_flags & VS_NOPLACE) && vs != cg_spaces.data &&
         vs != cg_spaces.stack;
}

bool contains(const CgVarspace *outer, const CgVarspace *inner) {
  // Ends are exclusive and held in 64 bits, so a range that reaches the top of a 32-bit address
  // space does not wrap to 0. A range contains itself.
  uint64_t oLo = outer->v_start, oHi = oLo + outer->v_size;
  uint64_t iLo = inner->v_start, iHi = iLo + inner->v_size;
  return oLo <= iLo && iHi <= oHi;
}

// Whether a's chain of parents reaches b.
bool reachesParent(const CgVarspace *a, const CgVarspace *b) {
  // Starts at a's parent, so a itself does not count. The walk ends only because parent links form
  // no ring.
  for (const CgVarspace *p = a->v_parent; p != nullptr; p = p->v_parent)
    if (p == b) return true;
  return false;
}

}  // namespace

// cg_run.memSpaces must be filled before this call, as the class spaces are made from it.
void symInit(void) {
  symTablesInit();
  cg_run.switch_strategies = vec_new();
  pointInit();
  cg_spaces.varspaceList = vec_new();
  cg_spaces.sectionSpaces = vec_new();
  cg_spaces.spaceDag = dag_new_universe(nullptr);
  cg_spaces.cstackSpaces = vec_new();
  cg_spaces.bitSpaces = vec_new();

  cg_spaces.code = varspaceCreate("CODE", 8, nullptr, 0, 0);
  cg_spaces.data = varspaceCreate("DATA", 8, nullptr, 1, 0);
  cg_spaces.abs = varspaceCreate("ABS", 8, nullptr, 1, VS_ABSOLUTE);
  cg_spaces.null = varspaceCreate("NULL", 8, nullptr, -1, 0);
  // DATA must exist by now, being the parent of STACK.
  cg_spaces.stack = varspaceCreate("STACK", 8, cg_spaces.data, 1, 0);
  cg_spaces.maxAlignMask = 0;

  typeInitBasics();

  for (mem_space *ms = cg_run.memSpaces; ms != nullptr; ms = ms->ms_next)
    for (mem_class *cls = ms->ms_classes; cls != nullptr; cls = cls->cl_next) {
      if (!mach_isVarMemory(cls)) continue;
      int32_t bank = bankFromName(cls->cl_name);
      // Counts the ranges of the class, refused ones included: if the target refuses the second of
      // three, the names left are "RAM" and "RAM_2".
      uint32_t i = 0;
      for (mem_range *r = cls->cl_ranges; r != nullptr; r = r->next, ++i)
        makeRangeSpaces(ms, cls, bank, i, r);
    }

  varspaceIndexByQual();
  mach_initTarget();
  // The list was created empty above, so the target's start-up has to register at least one
  // strategy.
  DB_ASSERT(vec_size(cg_run.switch_strategies) != 0);
}

// Returns null for a null name or before the list exists, which lets varspaceCreate call it for
// the very first space.
CgVarspace *varspaceFind(const char *name) {
  if (name == nullptr || cg_spaces.varspaceList == nullptr) return nullptr;
  for (uint32_t i = 0; i < vec_size(cg_spaces.varspaceList); ++i) {
    CgVarspace *vs = spaceAt(cg_spaces.varspaceList, i);
    if (strcmp(vs->v_name, name) == 0) return vs;
  }
  return nullptr;
}

CgVarspace *varspaceCreate(const char *name, uint32_t unitbits, CgVarspace *parent,
                           int32_t spaceNumber, uint32_t flags) {
  DB_ASSERT(varspaceFind(name) == NULL);
  if (cg_spaces.varspaceList == nullptr) cg_spaces.varspaceList = vec_new();
  CgVarspace *vs = new CgVarspace{};
  if (cg_spaces.allSpaces == nullptr) cg_spaces.allSpaces = vec_new();
  // allSpaces also keeps the spaces that removeSpace later takes out of varspaceList.
  vec_add(cg_spaces.allSpaces, vs);
  vs->v_name = cache_string(name);
  vs->v_parent = parent;
  vs->v_serial = ++cg_spaces.serial;
  vs->v_children = vec_new();
  vs->v_vec1 = vec_new();
  vs->v_vec2 = vec_new();
  vs->v_bank = -3;
  vs->v_space = spaceNumber;
  vs->v_flags = flags;
  // A unit of 0 bits means the default, a byte.
  vs->v_unitbits = unitbits != 0 ? unitbits : 8;
  vec_add(cg_spaces.varspaceList, vs);
  return vs;
}

// Space number 1 makes the new space one that varspaceLinkParents finds a parent for.
CgVarspace *varspaceNew(const char *name) { return varspaceCreate(name, 8, nullptr, 1, 0); }

// Plain and nv bits are rounded up to bytes separately: 9 and 3 bits take 2 + 1 = 3 bytes, not the
// 2 that 12 bits would.
uint32_t usageSize(const CgVarspace *vs) {
  return vs->v_bytes + vs->v_childbytes + vs->v_usage0 + vs->v_usage4 + vs->v_usage5 +
         (vs->v_bits + 7) / 8 + (vs->v_nvbits + 7) / 8;
}

// Needs varspaceBuildGraph to have run: without nodes and child lists every root is skipped.
void varspaceSumChildren(void) {
  vector *list = cg_spaces.varspaceList;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *root = spaceAt(list, i);
    if (root->v_parent != nullptr || vec_size(root->v_children) == 0 || root->v_node == nullptr)
      continue;
    // Children have to come before their parents in this order, because usageSize counts a child's
    // own v_childbytes. If B uses 10 bytes and its child C uses 4, A must see 14 for B.
    vector *order = dag_reachable(root->v_node, 2, 1);
    for (uint32_t j = 0; j < vec_size(order); ++j) {
      dag_node *n = static_cast<dag_node *>(vec_elementAt(order, j));
      CgVarspace *vs = static_cast<CgVarspace *>(n->dn_data);
      uint32_t sum = 0;
      for (uint32_t k = 0; k < vec_size(vs->v_children); ++k)
        sum += usageSize(spaceAt(vs->v_children, k));
      // Assigned rather than added to, so a repeated call does not count usage twice.
      vs->v_childbytes = sum;
    }
    vec_destroy(order);
  }
}

// Each descriptor is allocated on its own, so the pointer returned stays valid as ownedPsects
// grows. Callers must not free it.
CgPsect *psectMake(const CgPsect &init) {
  return cg_spaces.ownedPsects.emplace_back(std::make_unique<CgPsect>(init)).get();
}

void varspaceIndexByQual(void) {
  // Sorting comes before indexing so that each list in the index is in placement order too.
  sortSpaces(cg_spaces.varspaceList, placementBefore);
  sortSpaces(cg_spaces.bitSpaces, placementBefore);
  sortSpaces(cg_spaces.cstackSpaces, placementBefore);
  destroyQualIndex();
  cg_spaces.spacesByQual = matrix_new(1);
  cg_spaces.spaceQualMask = 0;
  for (uint32_t i = 0; i < vec_size(cg_spaces.varspaceList); ++i) {
    CgVarspace *vs = spaceAt(cg_spaces.varspaceList, i);
    if (vs->v_quals == 0) continue;
    // The key is the whole qualifier mask: a space with 3 is found under 3, not under 1 or 2.
    vector *same = static_cast<vector *>(matrix_get(cg_spaces.spacesByQual, vs->v_quals));
    if (same == nullptr) {
      same = vec_new();
      matrix_set(cg_spaces.spacesByQual, same, vs->v_quals);
    }
    vec_add(same, vs);
    // Collects every qualifier bit in use: masks 1 and 6 give 7.
    cg_spaces.spaceQualMask |= vs->v_quals;
  }
}

void varspaceLinkParents(void) {
  vector *list = cg_spaces.varspaceList;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *vs = spaceAt(list, i);
    // Old links are dropped first, so that the ring test below sees only links made in this run,
    // and an unset parent means none was found.
    if (isDataNotFixed(vs)) vs->v_parent = nullptr;
  }
  sortSpaces(list, sizeBefore);
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *a = spaceAt(list, i);
    if (!isDataNotFixed(a)) continue;
    for (uint32_t j = 0; j < vec_size(list); ++j) {
      CgVarspace *b = spaceAt(list, j);
      if (b == a || (b->v_flags & VS_NOPLACE) || b->v_space != a->v_space) continue;
      if (b == cg_spaces.data || b == cg_spaces.stack) continue;
      // A bit space may lie in a byte space, but not the reverse: a unit of 1 is less than 8, so
      // that pair is skipped.
      if (b->v_unitbits < a->v_unitbits || !contains(b, a) || !mach_mayEnclose(a, b)) continue;
      // Two spaces of one range contain each other: the one linked
      // second may not take the first as its parent.
      if (reachesParent(b, a)) continue;
      a->v_parent = b;
      // The first match wins, and as the list runs from large to small, that is the largest space
      // that qualifies.
      break;
    }
    if (a->v_parent == nullptr) a->v_parent = cg_spaces.data;
  }
  // Sorted again before numbering, so that a child gets a lower index than its parent.
  sortSpaces(list, childrenFirst);
  uint32_t index = 0;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *vs = spaceAt(list, i);
    if (vs->v_space != 1) continue;
    // A space kept out of placement takes no number, so the indexes of the others stay
    // consecutive.
    if (vs->v_flags & VS_NOPLACE)
      vs->v_size = 0;
    else
      vs->v_index = index++;
  }
}

// Links anew on each call until the graph is built. After that the parents must stay as they are,
// since child lists and arcs were made from them.
void varspaceLinkOnce(void) {
  if (!cg_spaces.dagBuilt) varspaceLinkParents();
}

void varspaceBuildGraph(void) {
  if (cg_spaces.dagBuilt) return;
  cg_spaces.dagBuilt = true;
  if (cg_spaces.data != nullptr) cg_spaces.data->v_size = 0;
  vector *list = cg_spaces.varspaceList;
  // All nodes are made before any arc, because a parent may come later in the list than its child.
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *vs = spaceAt(list, i);
    vs->v_node = dag_new_node(cg_spaces.spaceDag, vs);
  }
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgVarspace *vs = spaceAt(list, i);
    // A parent that is no longer in varspaceList got no node, so its child is left without an arc.
    if (vs->v_parent == nullptr || vs->v_parent->v_node == nullptr) continue;
    vec_add(vs->v_parent->v_children, vs);
    dag_add_arc(vs->v_parent->v_node, vs->v_node, 0, 1, 0);
  }
}

// Gives "bssRAMh" for "bssRAM". The other fields are copied as they are, so pd_next still leads
// into the original's chain.
CgPsect *psectCopyHigh(const CgPsect *psect) {
  if (psect == nullptr) return nullptr;
  CgPsect *p = psectMake(*psect);
  p->pd_name = cache_printf("%s%s", psect->pd_name, "h");
  p->pd_flags = psect->pd_flags != nullptr ? cache_string(psect->pd_flags) : nullptr;
  return p;
}
