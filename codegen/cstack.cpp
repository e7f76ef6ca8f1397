// cstack: the compiled stack.  allocateStacks places every call graph's
// frames: the functions reachable from a root are taken deepest first, so
// that each function's region in every auto space starts above the regions
// of the functions it calls (and of those running while its arguments are
// evaluated); functions on different paths of the call graph overlap.  The
// interrupt levels' graphs are placed one after another from the highest
// level down, _main's graph on top.  writeStackLayout writes the placed
// areas, parameters and autos as labels in the compiled-stack psects.
#include "cg_cstack.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <set>
#include <vector>

#include "alert.h"
#include "dag.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"

#include "cg_block.h"
#include "cg_emit.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"

CgStackState cg_stack;

namespace {

// The usage records live as long as the program; the call nodes' c_usage
// vectors point into this store.
std::deque<SpaceUsage> usageStore;

// Tracking bit of an object included in the layout although it is not in
// memory (its label is written without a size).
constexpr uint64_t TR_LAYOUT_ONLY = 0x1000000;

template <typename T>
T *at(vector *v, uint32_t i) {
  return static_cast<T *>(vec_elementAt(v, i));
}

std::vector<CgSymbol *> symbolsOf(vector *v) {
  std::vector<CgSymbol *> out;
  for (uint32_t i = 0; i < vec_size(v); ++i) out.push_back(at<CgSymbol>(v, i));
  return out;
}

vector *autoSpaces(void) { return cg_spaces.cstackSpaces; }

bool isReentrant(const CgSymbol *fn) { return (fn->s_track & TR_REENTRANT) != 0; }
bool isAbsExtern(const CgSymbol *fn) {
  return (fn->s_flags & (SF_EXTERN | ABSADDR)) == (SF_EXTERN | ABSADDR);
}
bool isPlaced(const CgSymbol *fn) { return (fn->s_track & TR_PLACED) != 0; }

CgSymbol *instanceOf(dag_node *d, uint32_t levels) {
  return funcInstanceForLevel(static_cast<CgSymbol *>(d->dn_data), levels);
}

bool isFunctionNode(const CgSymbol *fn) {
  return fn->s_calls != nullptr && (fn->s_calls->c_flags & (CN_FUNCTION | CN_FUNCPTR)) != 0;
}
bool isPointerNode(const CgSymbol *fn) {
  return fn->s_calls != nullptr && (fn->s_calls->c_flags & CN_FUNCPTR) != 0;
}

uint32_t depthOf(const CgSymbol *fn) {
  return fn->s_calls != nullptr ? fn->s_calls->c_node->dn_level : 0;
}

// The deepest first, then the older node first.
bool deeperFirst(const dag_node *a, const dag_node *b) {
  if (a->dn_level != b->dn_level) return a->dn_level > b->dn_level;
  return a->dn_serial < b->dn_serial;
}

std::vector<dag_node *> reachable(dag_node *root, uint32_t mask) {
  std::vector<dag_node *> out;
  vector *v = dag_reachable(root, 0, mask);
  for (uint32_t i = 0; i < vec_size(v); ++i) out.push_back(at<dag_node>(v, i));
  vec_destroy(v);
  std::stable_sort(out.begin(), out.end(), deeperFirst);
  return out;
}

SpaceUsage *usageAt(CgSymbol *fn, uint32_t i) {
  if (fn->s_calls == nullptr || fn->s_calls->c_usage == nullptr) return nullptr;
  if (i >= vec_size(fn->s_calls->c_usage)) return nullptr;
  return at<SpaceUsage>(fn->s_calls->c_usage, i);
}

// Whether the space and the spaces enclosing it can take the bytes on top
// of the region that already stands in the space.
bool spaceFits(CgVarspace *vs, const SpaceUsage *u, uint32_t bytes) {
  uint64_t need = static_cast<uint64_t>(usageSize(vs)) + usageEnd(u) + bytes;
  if (vs->v_size != 0 && need > vs->v_size) return false;
  for (CgVarspace *p = vs->v_parent; p != nullptr; p = p->v_parent)
    if (p->v_size != 0 && static_cast<uint64_t>(usageSize(p)) + bytes > p->v_size) return false;
  return true;
}

void addToReprocess(CgSymbol *fn) {
  if (cg_pass.reprocess == nullptr) cg_pass.reprocess = vec_new();
  vec_addNotPresent(cg_pass.reprocess, fn);
}

// Clears the function's usage records (made when missing), its placement
// and its depths.
void resetFrameUsage(CgSymbol *fn) {
  CgCallNode *cn = fn->s_calls;
  if (cn->c_usage == nullptr) {
    cn->c_usage = vec_new();
    for (uint32_t i = 0; i < vec_size(autoSpaces()); ++i) {
      usageStore.push_back(SpaceUsage{at<CgVarspace>(autoSpaces(), i), 0, 0, 0, 0});
      vec_add(cn->c_usage, &usageStore.back());
    }
  }
  for (uint32_t i = 0; i < vec_size(cn->c_usage); ++i) {
    SpaceUsage *u = at<SpaceUsage>(cn->c_usage, i);
    u->u_base = u->u_temps = u->u_params = u->u_vars = 0;
  }
  cn->c_refs = fn->s_localrefs;
  fn->s_track &= ~(TR_PLACED | TR_FRAMEMARK);
  fn->s_swbelow = cg_stack.swBase;
  fn->s_stackbelow = cg_stack.hwBase;
}

// The depths below the function from those of its callees (placed first).
void computeStackDepth(CgSymbol *fn) {
  fn->s_swbelow = cg_stack.swBase;
  fn->s_stackbelow = cg_stack.hwBase;
  dag_node *node = fn->s_calls->c_node;
  for (uint32_t a = 0; a < vec_size(node->dn_arcs); ++a) {
    dag_arc *arc = at<dag_arc>(node->dn_arcs, a);
    if (arc->subkind != 1) continue;
    CgSymbol *callee = instanceOf(arc->target, fn->s_intlevel);
    if ((callee->s_track & (TR_NOREENT | TR_UNREFERENCED)) || isAbsExtern(callee) ||
        isPointerNode(callee) || callee->s_calls == nullptr)
      continue;
    fn->s_calls->c_refs += callee->s_calls->c_refs;
    fn->s_swbelow = std::max(fn->s_swbelow, callee->s_ownstack + callee->s_swbelow);
    fn->s_stackbelow = std::max(fn->s_stackbelow, callee->s_framedone + callee->s_stackbelow);
  }
  mach_setParSaveSize(fn);
  fn->s_ownstack = fn->s_stackinc + (isReentrant(fn) ? fn->s_framesize : 0);
}

void allocateFrame(CgSymbol *fn);

// The bases of the function's regions: above the previous root's region,
// above every callee's and above every function of its ordering set.
void setFrameBases(CgSymbol *fn) {
  CgCallNode *cn = fn->s_calls;
  vector *succ = dag_successors(cn->c_node, 0);
  std::vector<CgSymbol *> callees;
  for (uint32_t k = 0; k < vec_size(succ); ++k) {
    CgSymbol *c = instanceOf(at<dag_node>(succ, k), fn->s_intlevel);
    if (c != fn && !isPointerNode(c)) callees.push_back(c);
  }
  vec_destroy(succ);
  // The depth order places callees first; a callee whose depth was not
  // brought up to date is placed now, before its caller's base is taken.
  for (CgSymbol *c : callees)
    if (cg_pass.allocStage && !isPlaced(c) && isFunctionNode(c) && c->s_calls->c_usage != nullptr)
      allocateFrame(c);
  std::vector<CgSymbol *> order;
  if (!isReentrant(fn) && cn->c_order != nullptr) {
    vector *members = ptrset_vector(cn->c_order);
    for (CgSymbol *m : symbolsOf(members))
      if (m != fn && m->s_calls != nullptr && depthOf(m) >= depthOf(fn)) {
        if (!isPlaced(m)) {
          alert_plain("Internal error - no stack allocated to function\n");
          cg_cleanup(1);
        }
        order.push_back(m);
      }
    vec_destroy(members);
  }
  for (uint32_t i = 0; i < vec_size(cn->c_usage); ++i) {
    SpaceUsage *u = at<SpaceUsage>(cn->c_usage, i);
    uint32_t base = 0;
    if (cg_stack.prevUsage != nullptr && i < vec_size(cg_stack.prevUsage))
      base = usageEnd(at<SpaceUsage>(cg_stack.prevUsage, i));
    for (CgSymbol *c : callees)
      if (const SpaceUsage *cu = usageAt(c, i)) base = std::max(base, usageEnd(cu));
    for (CgSymbol *m : order)
      if (const SpaceUsage *mu = usageAt(m, i)) base = std::max(base, usageEnd(mu));
    u->u_base = base;
  }
}

// The placement weight of an auto: its references per byte, near objects
// and objects used outside the compiler's knowledge counting five times.
uint64_t densityWeight(CgSymbol *s) {
  uint32_t size = typeSize(s->s_type);
  if ((s->s_flags & ABSADDR) || size == 0) return 0;
  CgType *elem = s->s_type;
  for (CgType *u = typeUnqual(elem); u != nullptr && u->t_item == T_ARRAY; u = typeUnqual(elem))
    elem = u->t_sub;
  uint64_t w = static_cast<uint64_t>(s->s_refs) * typeSize(elem);
  if (typeQualBits(s->s_type) & QUAL_NEAR) w *= 5;
  if (s->s_track & TR_OUTSIDE) w *= 5;
  if (vec_indexOf(cg_globals.noloadList, s) == VEC_NO_INDEX) w += 5;
  return w * 256 / size;
}

bool denserLater(CgSymbol *a, CgSymbol *b) {
  uint64_t wa = densityWeight(a), wb = densityWeight(b);
  if (wa != wb) return wa < wb;
  return a->s_serial < b->s_serial;
}

// Places the parameter area of a function with P bytes of parameters.
void placeParams(CgSymbol *fn, uint32_t bytes) {
  CgSymbol *parea = funcParamAreaSym(fn);
  CgVarspace *previous = parea->s_space;
  CgVarspace *vs = findUsageSpace(fn, bytes, nullptr, 0, previous, parea);
  if (vs == nullptr) alert_fatal(msg::no_space_for_parameters, symSourceName(fn));
  if (vs != previous) {
    addToReprocess(fn);
    if (SpaceUsage *old = previous != nullptr ? usageFor(fn, previous) : nullptr) old->u_params = 0;
  }
  SpaceUsage *u = usageFor(fn, vs);
  u->u_params = bytes;
  parea->s_space = vs;
  parea->s_offset = static_cast<int16_t>(u->u_base);
  funcLayoutParams(fn);
}

// The parameter-sharing group: functions whose parameter areas coincide.
std::vector<CgSymbol *> groupOf(CgSymbol *fn) {
  std::vector<CgSymbol *> out;
  if (fn->s_siblings == nullptr) return out;
  vector *v = ptrset_vector(fn->s_siblings);
  for (CgSymbol *m : symbolsOf(v))
    if (m != fn && m->s_calls != nullptr) out.push_back(m);
  vec_destroy(v);
  return out;
}

void placeTemps(CgSymbol *fn) {
  uint32_t bytes = fn->s_tempsize + fn->s_savesize;
  CgSymbol *aarea = funcAutoAreaSym(fn);
  CgVarspace *preferred = cg_pass.allocIteration >= 6 ? aarea->s_space : nullptr;
  CgVarspace *vs = findUsageSpace(fn, bytes, nullptr, VS_CSTACK, preferred, aarea);
  if (vs == nullptr) alert_fatal(msg::no_space_for_temps, symSourceName(fn), bytes);
  SpaceUsage *u = usageFor(fn, vs);
  u->u_temps = bytes;
  if (aarea->s_space != vs) {
    if (aarea->s_space != nullptr) addToReprocess(fn);
    aarea->s_space = vs;
  }
  aarea->s_offset = static_cast<int16_t>(u->u_base + u->u_params);
}

bool needsMemory(const CgSymbol *s) { return (s->s_track & TR_NOTREG) != 0; }

// The placement ahead of the allocation loop is provisional: it gives every
// auto a space so that the trees built next size their pointers, while the
// functions still keep every temporary and every auto that the block
// optimiser removes later.  Such a frame may be larger than the data memory
// that the final frames fit in.
bool provisionalPlacement(void) { return cg_pass.phase != PHASE_ALLOC; }

// A space for an auto that no space has room for in the provisional
// placement: the first the auto may go to, however full; the allocation
// loop places the frame again and reports what does not fit then.
CgVarspace *overflowSpace(CgSymbol *fn, CgSymbol *s) {
  bool bit = typeIsBit(s->s_type);
  uint32_t size = bit ? 1 : typeSize(s->s_type);
  for (uint32_t i = 0; i < vec_size(fn->s_calls->c_usage); ++i) {
    CgVarspace *vs = at<SpaceUsage>(fn->s_calls->c_usage, i)->u_space;
    if (mach_qualAllowsSpace(vs, s) && mach_stackSpaceTakes(vs, size) &&
        bit == ((vs->v_flags & VS_BIT) != 0))
      return vs;
  }
  return nullptr;
}

void noteSymbols(const CgNode *t, std::set<const CgSymbol *> &seen) {
  if (t == nullptr) return;
  if (t->t_op == ID && t->t_sym != nullptr) seen.insert(t->t_sym);
  if (t->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(t->t_list); ++i)
      noteSymbols(static_cast<const CgNode *>(vec_elementAt(t->t_list, i)), seen);
  noteSymbols(t->t_left, seen);
  noteSymbols(t->t_right, seen);
}

// The symbols the function's blocks name: only those need frame slots.
// The initial values of the objects they name count too: a local array
// takes its values from a hidden copy, whose values may be the addresses
// of the function's autos (int *t[2] = {&a, &b}).
std::set<const CgSymbol *> blockSymbols(CgSymbol *fn) {
  std::set<const CgSymbol *> seen;
  CgFuncRec *rec = fn->s_funcrec;
  for (uint32_t b = 0; rec != nullptr && b < vec_size(rec->f_blocks); ++b)
    for (const CgNode *t : at<CgBlock>(rec->f_blocks, b)->b_trees) noteSymbols(t, seen);
  std::vector<const CgSymbol *> named(seen.begin(), seen.end());
  for (const CgSymbol *s : named)
    for (uint32_t i = 0; s->s_initlist != nullptr && i < vec_size(s->s_initlist); ++i)
      noteSymbols(static_cast<const CgNode *>(vec_elementAt(s->s_initlist, i)), seen);
  return seen;
}

bool hasBlocks(const CgSymbol *fn) {
  const CgFuncRec *rec = fn->s_funcrec;
  return rec != nullptr && rec->f_blocks != nullptr && vec_size(rec->f_blocks) != 0;
}

// Whether an auto needs no slot: no block of its function names it any
// more (the block optimiser replaced its reads, or an earlier lowering of
// the same statements made it), and no code the compiler does not see
// reaches it.  Before the function has blocks every auto keeps its slot.
bool unusedAuto(const CgSymbol *s, const std::set<const CgSymbol *> &used, bool haveBlocks) {
  return haveBlocks && used.count(s) == 0 && !(s->s_track & TR_OUTSIDE);
}

void placeAutos(CgSymbol *fn) {
  std::vector<CgSymbol *> list;
  std::set<const CgSymbol *> used = blockSymbols(fn);
  // An auto that no block uses any more gets no slot.  Before the function
  // has blocks (the placement ahead of the allocation loop) every auto
  // keeps its slot: the trees built next size their pointers by the spaces
  // of their targets, and an auto without a space would make them wider
  // than the pointers' own sizes.
  bool haveBlocks = hasBlocks(fn);
  auto unused = [&](CgSymbol *s) {
    if (!unusedAuto(s, used, haveBlocks)) return false;
    s->s_space = nullptr;
    return true;
  };
  for (CgSymbol *s : symbolsOf(fn->s_locals))
    if (needsMemory(s) && !(s->s_flags & SF_AREA) && !unused(s)) list.push_back(s);
  for (CgSymbol *p : symbolsOf(fn->s_paramlist))
    if (p->s_refs2 != 0 && p->s_passreg != 0 && needsMemory(p) && !unused(p)) list.push_back(p);
  std::stable_sort(list.begin(), list.end(), denserLater);
  uint32_t total = 0;
  for (CgSymbol *s : list)
    if (!typeIsBit(s->s_type)) total += typeSize(s->s_type);
  CgVarspace *last = list.empty() ? nullptr : list.back()->s_space;
  CgVarspace *common = total != 0
                           ? findUsageSpace(fn, total, nullptr, 0,
                                            cg_pass.allocIteration >= 6 ? last : nullptr, nullptr)
                           : nullptr;
  uint32_t autos = 0;
  for (CgSymbol *s : list) {
    bool bit = typeIsBit(s->s_type);
    CgVarspace *preferred = bit ? s->s_space : common;
    // From the sixth round on an auto stays where it was while it still
    // fits there, as the temporaries and the common space do: the code
    // built for one placement can change the room left beside it, and
    // autos that follow that room from space to space never settle.
    if (cg_pass.allocIteration >= 6 && s->s_space != nullptr) preferred = s->s_space;
    CgVarspace *vs = findUsageSpace(fn, 0, s->s_type, 0, preferred, s);
    // The space that takes all the autos together may refuse a small one
    // (a space for objects too large for a bank, chosen because an array
    // of the function is): the small one goes where it fits alone.
    if (vs == nullptr && preferred != nullptr) vs = findUsageSpace(fn, 0, s->s_type, 0, nullptr, s);
    if (vs == nullptr && provisionalPlacement()) vs = overflowSpace(fn, s);
    if (vs == nullptr) alert_fatal(msg::no_space_for_auto_param, symSourceName(s));
    if (s->s_space != vs) {
      if (s->s_space != nullptr) addToReprocess(fn);
      s->s_space = vs;
    }
    SpaceUsage *u = usageFor(fn, vs);
    uint32_t size = bit ? 1 : typeSize(s->s_type);
    s->s_offset = static_cast<int16_t>(u != nullptr ? usageEnd(u) & 0xFFFF : 0);
    if (u != nullptr) u->u_vars += size;
    if (!bit) autos += size;
  }
  fn->s_autosize = autos;
}

void allocateFrame(CgSymbol *fn) {
  // The members of the ordering set at the same depth go first.
  if (fn->s_calls->c_order != nullptr) {
    vector *members = ptrset_vector(fn->s_calls->c_order);
    for (CgSymbol *m : symbolsOf(members))
      if (m != fn && m->s_calls != nullptr && !isPlaced(m) && depthOf(m) == depthOf(fn) &&
          isFunctionNode(m))
        allocateFrame(m);
    vec_destroy(members);
  }
  if (CgFuncRec *rec = fn->s_funcrec) {
    uint32_t levels = rec->f_pragmaLevels & fn->s_intlevel & ~1u;
    if (levels != 0) {
      uint32_t highest = 1u << (31 - __builtin_clz(levels));
      if (highest != cg_pass.curLevel) return;
    }
  }
  fn->s_track |= TR_PLACED;
  if (fn->s_track & TR_NOREENT) return;
  if (isAbsExtern(fn)) return;
  // A function called but defined nowhere has no frame (and no usage
  // records to place one in): its name stays undefined and the build
  // reports it as an undefined symbol.
  if ((fn->s_flags & SF_EXTERN) || fn->s_calls == nullptr || fn->s_calls->c_usage == nullptr)
    return;
  if (cg_run.data_stack_model == STACK_REENTRANT && !cg_pass.nonReentrantCompiled) return;
  // The stand-in for a function at a constant address (the null pointer
  // among a function pointer's targets) has no frame: calls through the
  // pointer use the parameter area its real targets share.
  if ((fn->s_flags & (ABSADDR | SF_FAKE)) == (ABSADDR | SF_FAKE)) return;
  setFrameBases(fn);
  std::vector<CgSymbol *> group = groupOf(fn);
  uint32_t params = isReentrant(fn) ? 0 : fn->s_parsavesize + fn->s_parsize;
  if (isReentrant(fn) && group.empty()) return;
  if (params != 0) {
    for (CgSymbol *m : group) {
      if (isReentrant(m) || (m->s_track & TR_UNREFERENCED)) continue;
      if (!isPlaced(m)) setFrameBases(m);
      if (!isReentrant(fn)) fn->s_parsavesize = std::max(fn->s_parsavesize, m->s_parsavesize);
      for (uint32_t i = 0; i < vec_size(fn->s_calls->c_usage); ++i) {
        SpaceUsage *u = usageAt(fn, i);
        if (const SpaceUsage *mu = usageAt(m, i)) u->u_base = std::max(u->u_base, mu->u_base);
      }
    }
    if (!isReentrant(fn)) params = fn->s_parsavesize + fn->s_parsize;
    if (isReentrant(fn)) return;
    placeParams(fn, params);
    // The placed members of the group take the same parameter area.
    CgSymbol *parea = funcParamAreaSym(fn);
    for (CgSymbol *m : group) {
      if (!isPlaced(m) || (m->s_flags & ABSADDR)) continue;
      CgSymbol *marea = funcParamAreaSym(m);
      if (marea->s_space != parea->s_space) addToReprocess(m);
      if (SpaceUsage *mu = usageFor(m, parea->s_space)) {
        mu->u_base = usageFor(fn, parea->s_space)->u_base;
        mu->u_params = params;
      }
      marea->s_space = parea->s_space;
      marea->s_offset = parea->s_offset;
      funcLayoutParams(m);
    }
  } else if (!isReentrant(fn) && fn->s_parea != nullptr && fn->s_parea->s_space != nullptr) {
    // A function without parameter bytes in this round (its result no
    // longer needs the area) keeps the area's label at its base: an offset
    // left from an earlier round would make the layout reserve bytes up to
    // it that no region of the space counts.
    if (const SpaceUsage *u = usageFor(fn, fn->s_parea->s_space))
      fn->s_parea->s_offset = static_cast<int16_t>(u->u_base);
  }
  if ((fn->s_flags & (ABSADDR | SF_FAKE)) == (ABSADDR | SF_FAKE)) return;
  if (isReentrant(fn)) return;
  placeTemps(fn);
  placeAutos(fn);
}

void allocateRoot(CgSymbol *root) {
  if ((root->s_flags & SF_EXTERN) || root->s_calls == nullptr) return;
  std::vector<CgSymbol *> functions;
  for (dag_node *d : reachable(root->s_calls->c_node, 1)) {
    CgSymbol *fn = instanceOf(d, cg_pass.curLevel);
    if (fn->s_calls == nullptr || !isFunctionNode(fn)) continue;
    resetFrameUsage(fn);
    functions.push_back(fn);
  }
  for (CgSymbol *fn : functions) computeStackDepth(fn);
  if (cg_pass.allocStage) {
    std::vector<dag_node *> nodes = reachable(root->s_calls->c_node, 0);
    for (dag_node *d : nodes) {
      CgSymbol *fn = instanceOf(d, cg_pass.curLevel);
      for (CgSymbol *m : groupOf(fn)) {
        dag_node *md = m->s_calls->c_node;
        uint32_t deepest = std::max(d->dn_level, md->dn_level);
        d->dn_level = md->dn_level = deepest;
      }
    }
    std::stable_sort(nodes.begin(), nodes.end(), deeperFirst);
    for (dag_node *d : nodes) {
      CgSymbol *fn = instanceOf(d, cg_pass.curLevel);
      if (fn->s_calls != nullptr && isFunctionNode(fn) && !isPlaced(fn)) allocateFrame(fn);
    }
  }
  for (uint32_t i = 0; root->s_calls->c_usage != nullptr && i < vec_size(root->s_calls->c_usage);
       ++i) {
    SpaceUsage *u = at<SpaceUsage>(root->s_calls->c_usage, i);
    uint32_t end = usageEnd(u);
    // (a provisional frame may overflow its space: the space is then full)
    if (provisionalPlacement() && u->u_space->v_size != 0) end = std::min(end, u->u_space->v_size);
    u->u_space->v_usage0 = std::max(u->u_space->v_usage0, end);
  }
}

// ---------------------------------------------------------------------------
// Layout output

bool isAreaSym(const CgSymbol *s) { return symName(s)[0] == '?'; }

int layoutOrder(CgSymbol *a, CgSymbol *b) {
  CgVarspace *x = a->s_space, *y = b->s_space;
  if (x != y) {
    if (x->v_start != y->v_start) return x->v_start > y->v_start ? -1 : 1;
    if (x->v_serial != y->v_serial) return x->v_serial > y->v_serial ? -1 : 1;
  }
  if (a->s_offset != b->s_offset) return a->s_offset < b->s_offset ? -1 : 1;
  if (isAreaSym(a) != isAreaSym(b)) return isAreaSym(a) ? -1 : 1;
  uint32_t sa = typeSize(a->s_type), sb = typeSize(b->s_type);
  if (sa != sb) return sa < sb ? -1 : 1;
  return a->s_serial < b->s_serial ? -1 : a->s_serial > b->s_serial ? 1 : 0;
}

bool inMemory(const CgSymbol *s) {
  return (s->s_track & (TR_NOTREG | TR_LAYOUT_ONLY)) != 0 || (s->s_flags & SF_AREA) != 0;
}

uint32_t extentOf(CgSymbol *s) {
  CgSymbol *owner = s->s_owner;
  if (owner != nullptr && owner->s_parea == s) return owner->s_parsavesize + owner->s_parsize;
  if (owner != nullptr && owner->s_aarea == s) return owner->s_tempsize + owner->s_savesize;
  return typeSize(s->s_type);
}

}  // namespace

// ---------------------------------------------------------------------------
// Interfaces

SpaceUsage *usageFor(CgSymbol *fn, CgVarspace *vs) {
  if (fn == nullptr || (fn->s_flags & (SF_EXTERN | SF_FAKE)) || fn->s_calls == nullptr ||
      fn->s_calls->c_usage == nullptr)
    return nullptr;
  for (uint32_t i = 0; i < vec_size(fn->s_calls->c_usage); ++i) {
    SpaceUsage *u = at<SpaceUsage>(fn->s_calls->c_usage, i);
    if (u->u_space == vs) return u;
  }
  return nullptr;
}

CgVarspace *findUsageSpace(CgSymbol *fn, uint32_t bytes, CgType *type, uint32_t kindMask,
                           CgVarspace *preferred, CgSymbol *object) {
  bool bit = false;
  if (type != nullptr) {
    bit = typeIsBit(type);
    bytes = bit ? 1 : typeSize(type);
  }
  CgSymbol *asker = object != nullptr ? object : fn;
  if (preferred != nullptr && (!mach_qualAllowsSpace(preferred, asker) ||
                               vec_indexOf(autoSpaces(), preferred) == VEC_NO_INDEX))
    preferred = nullptr;
  if (fn->s_calls == nullptr || fn->s_calls->c_usage == nullptr)
    alert_fatal(msg::zv8_has_encountered_an_internal_error);
  vector *usage = fn->s_calls->c_usage;
  for (uint32_t i = 0; i < vec_size(usage); ++i) {
    SpaceUsage *u = at<SpaceUsage>(usage, i);
    CgVarspace *vs = u->u_space;
    if (!mach_qualAllowsSpace(vs, asker) || !mach_stackSpaceTakes(vs, bytes)) continue;
    if (preferred != nullptr && vs != preferred) continue;
    bool kindOk = bit == ((vs->v_flags & VS_BIT) != 0);
    bool maskOk = (vs->v_flags & kindMask) == kindMask;
    if (kindOk && maskOk && spaceFits(vs, u, bytes)) return vs;
    preferred = nullptr;
  }
  return nullptr;
}

void resetStackUse(void) {
  for (uint32_t i = 0; i < vec_size(autoSpaces()); ++i)
    at<CgVarspace>(autoSpaces(), i)->v_usage0 = 0;
  cg_stack.prevUsage = nullptr;
}

int32_t stackParamBank(void) {
  constexpr int32_t ACCESS = -1;
  bool any = false;
  int32_t bank = ACCESS;
  for (CgSymbol *fn : symbolsOf(cg_calls.allFunctions)) {
    if (isReentrant(fn) || !isPlaced(fn) || (fn->s_track & TR_UNREFERENCED)) continue;
    CgSymbol *area = fn->s_parea;
    if (area == nullptr || area->s_space == nullptr || fn->s_parsize + fn->s_parsavesize == 0)
      continue;
    int32_t b = area->s_space->v_bank;
    if (any && b != bank) return ACCESS;
    bank = b;
    any = true;
  }
  return bank >= 0 ? bank : ACCESS;
}

void allocateStacks(void) {
  cg_stack.swBase = 0;
  cg_stack.hwBase = 0;
  cg_stack.prevUsage = nullptr;
  uint32_t savedLevel = cg_pass.curLevel;
  for (uint32_t level = mach_int_numLevels(); level >= 1; --level) {
    if (int_getLevelInfo(level) == nullptr) continue;
    cg_pass.curLevel = 1u << level;
    CgLevelDepth depth{0, 0};
    for (CgSymbol *root : symbolsOf(int_getLevelFuncs(level))) {
      if (root->s_calls == nullptr) continue;
      allocateRoot(root);
      cg_stack.prevUsage = root->s_calls->c_usage;
      if (depth.software < root->s_swbelow) depth.software = root->s_swbelow + root->s_ownstack;
      if (depth.hardware < root->s_stackbelow)
        depth.hardware = root->s_stackbelow + root->s_framedone;
    }
    cg_stack.levels[level] = depth;
    cg_stack.swBase += depth.software;
    cg_stack.hwBase += depth.hardware;
  }
  cg_pass.curLevel = 1;
  CgSymbol *main = symFind("_main");
  if (main != nullptr && main->s_calls != nullptr) {
    allocateRoot(main);
    if (cg_spaces.stack != nullptr && (cg_run.data_stack_model & (STACK_HYBRID | STACK_REENTRANT)))
      cg_spaces.stack->v_size = main->s_ownstack + main->s_swbelow + cg_stack.swBase;
  }
  cg_pass.curLevel = savedLevel;
}

bool spacesCanHold(CgVarspace *vs, uint32_t n) {
  for (; vs != nullptr; vs = vs->v_parent)
    if (vs->v_size != 0 && static_cast<uint64_t>(usageSize(vs)) + n > vs->v_size) return false;
  return true;
}

void writeStackLayout(vector *frameObjects) {
  std::vector<CgSymbol *> objects;
  for (CgSymbol *s : symbolsOf(frameObjects))
    if (s->s_space != nullptr) objects.push_back(s);
  std::stable_sort(objects.begin(), objects.end(),
                   [](CgSymbol *a, CgSymbol *b) { return layoutOrder(a, b) < 0; });
  CgPsect *current = nullptr;
  uint32_t offset = 0, pending = 0;
  for (CgSymbol *s : objects) {
    CgSymbol *owner = s->s_owner;
    if (!inMemory(s) || (owner != nullptr && isAbsExtern(owner))) continue;
    CgPsect *psect = s->s_space->v_cstack;
    if (psect != nullptr && psect != current) {
      if (pending != 0) mach_emitSpace(pending);
      mach_selectPsect(s, psect, 0);
      mach_setPsect(nullptr, true);
      current = psect;
      offset = pending = 0;
    } else if (psect == nullptr && (s->s_flags & SF_FAKE) && !(s->s_flags & SF_AREA)) {
      if (pending != 0) mach_emitSpace(pending);
      offset = pending = 0;
    }
    uint32_t at = static_cast<uint16_t>(s->s_offset);
    if (at > offset) {
      uint32_t gap = at - offset;
      mach_emitSpace(gap);
      pending = pending > gap ? pending - gap : 0;
      offset = at;
    }
    mach_emitAbsSymbol(s);
    const char *name = symName(s);
    if (!(s->s_track & TR_NOTREG) && !(s->s_flags & SF_AREA))
      cg_writeDirectf("%s: ;@ 0x%X\n", name, at);
    else if (typeIsBit(s->s_type))
      cg_writeDirectf("%s:\t; 1 bit \n", name);
    else
      cg_writeDirectf("%s:\t; %u bytes @ 0x%X\n", name, extentOf(s), at);
    pending = std::max(pending, extentOf(s));
  }
  if (pending != 0) mach_emitSpace(pending);
  CgVarspace *stack = cg_spaces.stack;
  if (stack != nullptr && stack->v_cstack != nullptr && usageSize(stack) != 0) {
    mach_selectPsect(nullptr, stack->v_cstack, 0);
    mach_setPsect(nullptr, true);
    cg_writeDirectf("\tglobal\tstackbase\nstackbase:");
    mach_emitSpace(usageSize(stack));
  }
}

// The frame layout of one function for the current interrupt level: its
// parameters laid out again, the autos that need a frame slot marked, and
// for a reentrant function the offsets of its autos in the frame with
// their comment lines.
void dumpauto(CgSymbol *fn, uint32_t depth) {
  (void)depth;
  if (fn->s_funcrec == nullptr || (fn->s_framelevels & cg_pass.curLevel)) return;
  fn->s_track &= ~TR_UNREFERENCED;
  funcLayoutParams(fn);
  std::vector<CgSymbol *> autos;
  // A temporary that no block names any more (one of an earlier lowering
  // of the statements, or of a split tried and taken back) takes no room
  // in the frame.
  std::set<const CgSymbol *> used = blockSymbols(fn);
  bool haveBlocks = hasBlocks(fn);
  for (CgSymbol *s : symbolsOf(fn->s_locals)) {
    if (s->s_flags & SF_AREA) continue;
    if ((s->s_flags & SF_FAKE) && isReentrant(fn) && unusedAuto(s, used, haveBlocks)) continue;
    if (s->s_refs != 0) s->s_track |= TR_NOTREG;
    autos.push_back(s);
  }
  for (CgSymbol *p : symbolsOf(fn->s_paramlist))
    if ((p->s_track & (TR_NOTREG | TR_INREG)) == (TR_NOTREG | TR_INREG)) autos.push_back(p);
  std::stable_sort(autos.begin(), autos.end(), [](CgSymbol *a, CgSymbol *b) {
    if (a->s_passreg != b->s_passreg) return a->s_passreg > b->s_passreg;
    if (a->s_level != b->s_level) return a->s_level > b->s_level;
    if (a->s_line != b->s_line) return a->s_line > b->s_line;
    uint32_t sa = typeSize(a->s_type), sb = typeSize(b->s_type);
    if (sa != sb) return sa > sb;
    if (a->s_refs != b->s_refs) return a->s_refs > b->s_refs;
    return a->s_serial > b->s_serial;
  });
  uint32_t total = 0;
  if (isReentrant(fn)) {
    for (CgSymbol *s : autos) {
      if (!(s->s_track & TR_NOTREG)) continue;
      uint32_t mask = typeAlignMask(s->s_type);
      total = (total + mask) & ~mask;
      s->s_offset = static_cast<int16_t>(total);
      cg_writeDirectf(";;%s\toffset\t%d\n", symName(s), static_cast<int>(total));
      total += typeSize(s->s_type);
    }
    for (CgSymbol *p : symbolsOf(fn->s_paramlist))
      if ((p->s_track & (TR_NOTREG | TR_INREG)) == TR_NOTREG)
        cg_writeDirectf(";;%s\toffset=%d (param)\n", symName(p), static_cast<int>(p->s_offset));
    fn->s_framesize = total;
    // the frame on the software stack holds the autos
    fn->s_autosize = total;
  }
  fn->s_framelevels = static_cast<uint16_t>(fn->s_framelevels | cg_pass.curLevel);
}
