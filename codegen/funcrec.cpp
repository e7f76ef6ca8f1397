// funcrec: the records of functions with a body and the call graph: the
// reader's hand-over of a function's trees, the call-graph nodes and arcs,
// the reachable and ordering sets, the walks over the call graphs of _main
// and the interrupt levels, and the parameter-size bookkeeping of calls.
#include "cg_funcrec.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "dag.h"
#include "hash.h"
#include "matrix.h"
#include "msgids.h"
#include "ptrset.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_funcmarks.h"
#include "cg_select.h"
#include "cg_optim.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

// Builds the records of functions and the graph of their calls, and derives interrupt levels and
// reachable sets from it. new_func gives a function its record and its graph node, and
// func_addTree and func_addExpr fill the record. rebuildCallArcs then drops the arcs, derives them
// again from the trees and walks from the roots to settle the levels; computeReachableSets needs
// those arcs and levels, so it comes after. The lists and tables in cg_calls are created on first
// use, and during a walk cg_pass.curLevel tells the callbacks whose level is being walked.
CgCallGraph cg_calls;

namespace {

// Context that rebuildCallArcs hands to collectCallArcs through the walker's void pointer. The
// indirect setting holds for the whole walk, not for a single call.
struct CallWalk {
  CgSymbol *fn;
  bool indirect;
};

// Returns the node it was given, so the walk changes nothing; the list only borrows the nodes.
CgNode *collectNode(void *list, CgNode *node, bool, bool, bool) {
  vec_add(static_cast<vector *>(list), node);
  return node;
}

CgCallNode *callNodeOf(CgSymbol *sym) { return sym != nullptr ? sym->s_calls : nullptr; }

// Gives the instances for the levels in mask, or an empty list for a symbol without a graph node.
// Two nodes may map to one instance; computeReachableSets puts the results into sets, where such
// duplicates vanish.
std::vector<CgSymbol *> reachableSyms(CgSymbol *fn, uint32_t mask) {
  std::vector<CgSymbol *> result;
  CgCallNode *cn = callNodeOf(fn);
  if (cn == nullptr || cn->c_node == nullptr) return result;
  vector *v = dag_reachable(cn->c_node, 1, 1);
  for (uint32_t i = 0; i < vec_size(v); ++i) {
    dag_node *d = static_cast<dag_node *>(vec_elementAt(v, i));
    result.push_back(funcInstanceForLevel(static_cast<CgSymbol *>(d->dn_data), mask));
  }
  vec_destroy(v);
  return result;
}

// The order of the depth-sorted walks: depth descending, then serial.
bool deeperFirst(const dag_node *a, const dag_node *b) {
  // Nodes with (level, serial) of (2,1), (3,9) and (3,4) come out as (3,4), (3,9), (2,1). The
  // serial makes the order of equal depths repeatable.
  if (a->dn_level != b->dn_level) return a->dn_level > b->dn_level;
  return a->dn_serial < b->dn_serial;
}

void walkOneRoot(CgSymbol *root, CgRootWalkFunc callback, uint32_t code) {
  if (root == nullptr || (root->s_flags & SF_EXTERN)) return;
  CgCallNode *cn = callNodeOf(root);
  if (cn == nullptr || cn->c_node == nullptr) return;
  std::vector<dag_node *> nodes;
  vector *v =
      (code & WALK_DEPTH_SORT) ? dag_reachable(cn->c_node, 0, 1) : dag_reachable(cn->c_node, 1, 1);
  // The nodes are copied before the first callback runs, so a callback that changes arcs does not
  // alter the list being walked.
  for (uint32_t i = 0; i < vec_size(v); ++i)
    nodes.push_back(static_cast<dag_node *>(vec_elementAt(v, i)));
  vec_destroy(v);
  if (code & WALK_DEPTH_SORT) std::stable_sort(nodes.begin(), nodes.end(), deeperFirst);
  for (dag_node *d : nodes) {
    CgSymbol *sym = funcInstanceForLevel(static_cast<CgSymbol *>(d->dn_data), cg_pass.curLevel);
    CgCallNode *c = callNodeOf(sym);
    // An instance without a node of its own is judged by the flags of the original's node, but the
    // callback still receives the instance.
    if (c == nullptr) c = callNodeOf(static_cast<CgSymbol *>(d->dn_data));
    // The walk code is compared directly with c_flags, so WALK_FUNCPTRS and WALK_FUNCTIONS must
    // keep the same bit values as CN_FUNCPTR and CN_FUNCTION.
    if (c == nullptr || !(c->c_flags & code & (WALK_FUNCPTRS | WALK_FUNCTIONS))) continue;
    // The callback's depth starts at 0 for dn_level 1; the test keeps a level of 0 from wrapping
    // round.
    callback(sym, d->dn_level > 0 ? d->dn_level - 1 : 0);
  }
}

void addCalledLevel(CgSymbol *fn, uint32_t) {
  // A function reached from _main (bit 1) and from level 1 (bit 2) ends with 3, which marks it as
  // called at several levels. The condition must match the one under which rebuildCallArcs zeroes
  // the levels.
  if (fn->s_funcrec != nullptr && fn->s_copies == nullptr)
    fn->s_intlevel = static_cast<uint16_t>(fn->s_intlevel | cg_pass.curLevel);
}

}  // namespace

std::vector<CgPoint *> allPointNodes(void) {
  std::vector<CgPoint *> result;
  if (cg_points.allPoints == nullptr) return result;
  vector *v = ptrset_vector(cg_points.allPoints);
  for (uint32_t i = 0; i < vec_size(v); ++i)
    result.push_back(static_cast<CgPoint *>(vec_elementAt(v, i)));
  vec_destroy(v);
  return result;
}

// The symbols among the targets of a points-to node, in the set's order.
std::vector<CgSymbol *> pointTargetSymbols(CgPoint *p) {
  // The result is a copy of the set's contents, so callers can add points-to arcs while they go
  // through it.
  std::vector<CgSymbol *> result;
  if (p == nullptr || p->p_targets == nullptr) return result;
  vector *v = ptrset_vector(p->p_targets);
  for (uint32_t i = 0; i < vec_size(v); ++i) {
    CgPoint *t = static_cast<CgPoint *>(vec_elementAt(v, i));
    if (t->p_sym != nullptr) result.push_back(t->p_sym);
  }
  vec_destroy(v);
  return result;
}

// ---------------------------------------------------------------------------
// The reader's hand-over

CgFuncRec *new_func(CgSymbol *fn) {
  if (cg_points.pointGraphCompleted)
    alert_plain("Internal error - new_func() found pointGraphCompleted");
  fn->s_libnum = pragmaLibnum();
  fn->s_tempcount = 0;
  CgFuncRec *rec = new CgFuncRec{};
  // Negative means not taken yet: the first funcSplitBlocks stores the temporary count here and
  // later ones start from it again.
  rec->f_tempBase = -1;
  rec->f_buildTempBase = -1;
  rec->f_tracked = vec_new();
  rec->f_replaced = matrix_new(1);
  rec->f_labels = matrix_new(1);
  rec->f_failedRegs = matrix_new(3);
  rec->f_flow = dag_new_universe(nullptr);
  rec->f_blocks = vec_new();
  rec->f_allRegs = bitset_new();
  rec->f_blockRegs = bitset_new();
  rec->f_funcsym = fn;
  rec->f_stmtNodes = vec_new();
  // From here on the function counts as having a body; addCallArc lists a function without a
  // record among the externals.
  fn->s_funcrec = rec;
  ++cg_calls.bodyChanges;
  bitset_destroy(fn->s_regs);
  // Must come before addCallNode, which fills a null set with all registers. A function with a
  // body therefore starts with an empty set.
  fn->s_regs = bitset_new();
  rec->f_pragmaLevels = static_cast<uint16_t>(cg_pragma.intLevelMask);
  addCallNode(fn);
  if (int_isISR(fn) || (fn->s_storage == ST_GLOBAL && isAsmCallRoot(symName(fn))))
    int_addFunction(fn);
  rec->f_levels = static_cast<uint16_t>(rec->f_levels | cg_run.curIntLevel);
  fn->s_intlevel = rec->f_levels;
  // Both levels start equal, but rebuildCallArcs recomputes s_intlevel alone.
  fn->s_homelevel = rec->f_levels;
  rec->f_trees = vec_new();
  if (cg_calls.allFunctions == nullptr) cg_calls.allFunctions = vec_new();
  // A function handed over twice is still listed once, so rebuildCallArcs does not walk it twice.
  vec_addNotPresent(cg_calls.allFunctions, fn);
  return rec;
}

void func_addTree(CgFuncRec *rec, CgNode *tree) {
  // The first tree must be the function's label. It is kept apart from f_trees, so it is never
  // lowered into a block, and funcOutput writes the label itself.
  if (rec->f_entry == nullptr) {
    DB_ASSERT(tree != nullptr && tree->t_op == LABEL);
    DB_ASSERT(vec_size(rec->f_trees) == 0);
    rec->f_entry = tree;
    return;
  }
  vec_add(rec->f_trees, tree);
}

void func_addExpr(CgFuncRec *rec, vector *nodes) {
  CgNode *tree = treeFromSequence(nodes);
  // The comment is consumed only when a tree results; otherwise it stays pending for the next
  // expression.
  if (tree != nullptr && pcode_reader.pendingComment != nullptr) {
    tree->t_comment = pcode_reader.pendingComment;
    pcode_reader.pendingComment = nullptr;
  }
  // The nodes and their vector are owned here and are released even when no tree was built, so the
  // caller must not use them again.
  for (uint32_t i = 0; i < vec_size(nodes); ++i)
    nodeFree(static_cast<CgNode *>(vec_elementAt(nodes, i)));
  vec_destroy(nodes);
  if (tree == nullptr) return;
  vector *statements = vec_new();
  treeLowerStmt(tree, statements);
  for (uint32_t i = 0; i < vec_size(statements); ++i) {
    CgNode *s = static_cast<CgNode *>(vec_elementAt(statements, i));
    // markNamedCalls may return another root, so its result is what gets collected. Marking comes
    // first, or the list could hold nodes it has replaced.
    s = treeWalk(WALK_PRE_LR, nullptr, s, markNamedCalls, false, false, true);
    vector *list = vec_new();
    treeWalk(WALK_PRE_LR, list, s, collectNode, false, false, true);
    // Each statement gets its own list, in walk order. The lists keep the nodes in use, so only
    // the statements vector is destroyed below.
    vec_add(rec->f_stmtNodes, list);
  }
  ++cg_calls.bodyChanges;
  vec_destroy(statements);
}

void setPosToFuncStart(CgSymbol *fn) {
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr) return;
  // The entry label is preferred; without it the position comes from the first tree.
  CgNode *first = rec->f_entry != nullptr ? rec->f_entry
                                          : static_cast<CgNode *>(vec_elementAt(rec->f_trees, 0));
  if (first != nullptr) nodeSetLocation(first);
}

// ---------------------------------------------------------------------------
// Call-graph nodes and arcs

void addCallNode(CgSymbol *sym) {
  if (sym == nullptr) return;
  if (cg_calls.universe == nullptr) cg_calls.universe = dag_new_universe(nullptr);
  // Calling this again is harmless: an existing node is kept, and the assertion checks that its
  // kind still fits a symbol with a body.
  if (sym->s_calls != nullptr) {
    DB_ASSERT(sym->s_funcrec == NULL ||
              (sym->s_calls->c_flags & (symIsFunction(sym) ? CN_FUNCTION : CN_FUNCPTR)));
    return;
  }
  CgCallNode *cn = new CgCallNode{};
  cn->c_sym = sym;
  cn->c_flags = symIsFunction(sym) ? CN_FUNCTION : CN_FUNCPTR;
  cn->c_node = dag_new_node(cg_calls.universe, sym);
  // Both sets start empty and are filled by computeReachableSets.
  cn->c_reach = ptrset_new(symCompare);
  cn->c_order = ptrset_new(symCompare);
  sym->s_calls = cn;
  // Reached with a null set only when no body has supplied one. The class set is cloned, so
  // changes to this symbol's set leave the class alone.
  if (sym->s_regs == nullptr) sym->s_regs = bitset_clone(reg_classSet(cg_target.allRegsClass));
  if (sym->s_regs == nullptr) sym->s_regs = bitset_new();
}

bool addCallArc(CgSymbol *caller, CgSymbol *callee, bool indirect, uint32_t flags) {
  // The callee must already have a node, while a caller without one gets it here. A call to a
  // symbol outside the graph is dropped.
  if (callee == nullptr || callee->s_calls == nullptr || caller == nullptr) return false;
  if (caller->s_calls == nullptr) addCallNode(caller);
  // A mintvg callee is treated as called through a pointer even when the call names it.
  if (indirect || symIsMintvg(callee)) {
    callee->s_calls->c_flags |= CN_ADDRUSED;
    callee->s_flags |= SF_INDIRECT;
  }
  if (symIsFunction(callee) && callee->s_funcrec == nullptr) {
    if (cg_calls.externals == nullptr) cg_calls.externals = vec_new();
    if (vec_indexOf(cg_calls.externals, callee) == VEC_NO_INDEX) {
      vec_add(cg_calls.externals, callee);
      // Taken after the append, so the index counts from 1: the first external gets 1, not 0.
      callee->s_extindex = vec_size(cg_calls.externals);
    }
  }
  // Counts calls, not arcs: a call whose arc dag_add_arc turns down is counted as well.
  ++callee->s_refs;
  if (!dag_add_arc(caller->s_calls->c_node, callee->s_calls->c_node, 1, 1, flags)) return false;
  // When the caller is a function pointer, its parameters are tied to the callee's by position, so
  // that what is passed through the pointer reaches the callee. This needs equal counts: two
  // against three adds nothing.
  if ((caller->s_calls->c_flags & CN_FUNCPTR) && caller->s_paramlist != nullptr &&
      callee->s_paramlist != nullptr &&
      vec_size(caller->s_paramlist) == vec_size(callee->s_paramlist)) {
    for (uint32_t i = 0; i < vec_size(caller->s_paramlist); ++i)
      pointArc(symPoint(static_cast<CgSymbol *>(vec_elementAt(caller->s_paramlist, i))), 1,
               symPoint(static_cast<CgSymbol *>(vec_elementAt(callee->s_paramlist, i))), 1);
  }
  return true;
}

CgNode *collectCallArcs(void *context, CgNode *node, bool, bool, bool) {
  auto *walk = static_cast<CallWalk *>(context);
  if (node->t_op != CALL && node->t_op != CALLZAP) return node;
  // Written both ways, so that the mark of an earlier walk does not survive.
  if (walk->indirect)
    node->t_flag |= NF_INDIRECT_CALL;
  else
    node->t_flag &= ~NF_INDIRECT_CALL;
  CgNode *f = node->t_left;
  if (f == nullptr) return node;
  CgSymbol *fn = walk->fn;
  if (f->t_op == ID && f->t_sym != nullptr) {
    // The instance is chosen by the caller's levels, so a copy made for an interrupt level calls
    // the copies for that level.
    addCallArc(fn, funcInstanceForLevel(f->t_sym, fn->s_intlevel), walk->indirect, 0);
  } else if (f->t_op == STAR && f->t_left != nullptr) {
    // A call through a pointer gets an arc to each target that has a call node. These arcs carry
    // flag 1, those of named calls 0.
    for (CgSymbol *t : pointTargetSymbols(f->t_left->t_point)) {
      if (t->s_calls == nullptr) continue;
      addCallArc(fn, funcInstanceForLevel(t, fn->s_intlevel), walk->indirect, 1);
    }
  }
  return node;
}

void addFptrTarget(CgSymbol *fn, CgSymbol *pointer) {
  DB_ASSERT(symIsFunction(fn));
  if (cg_calls.fptrTargets == nullptr)
    cg_calls.fptrTargets = hash_new(13, hash_string, hash_stringCompare);
  // The list is keyed by name, so symbols with the same name share one, and a pointer is entered
  // only once.
  const char *name = symName(fn);
  vector *list = static_cast<vector *>(hash_lookup(cg_calls.fptrTargets, name));
  if (list == nullptr) {
    list = vec_new();
    hash_insert(cg_calls.fptrTargets, name, list);
  }
  vec_addNotPresent(list, pointer);
}

bool funcIsLeaf(CgSymbol *sym) {
  if (sym == nullptr || !symIsFunction(sym) || sym->s_class == CLASS_TYPE) return false;
  CgCallNode *cn = sym->s_calls;
  // The answer follows the current arcs: between clearing them and the walk over a function's
  // trees, that function looks like a leaf.
  return cn == nullptr || vec_size(cn->c_node->dn_arcs) == 0;
}

// ---------------------------------------------------------------------------
// Parameter sizes of calls

void symSetParsize(CgSymbol *fn, uint32_t bytes, bool compound) {
  // A call inside a compound assignment counts double: 3 bytes become 6.
  uint32_t n = compound ? bytes * 2 : bytes;
  ZVDEBUG_TRACEF(
      "symSetParsize %s (%p), parcur = %u, in_compassign = %d, s_parmin = %d s_parsize = %d",
      symName(fn), static_cast<void *>(fn), bytes, compound, fn->s_parmin, fn->s_parsize);
  // Zero bytes say nothing about an ordinary function, but for one that reads its variable part
  // zero can be the true minimum.
  if (!fn->s_vastart && n == 0) return;
  // The calls of a variadic function pass different byte counts whether or
  // not it reads its variable part: the minimum stays the smallest of them,
  // and a larger call only raises the parameter size.  Taking each call's
  // count as the new minimum would change it back and forth on every
  // rebuild, and the allocation would never settle.
  CgType *ftype = typeUnqual(fn->s_type);
  bool variadic = fn->s_vastart ||
                  (ftype != nullptr && ftype->t_item == T_FTN && (ftype->t_bits & TF_VARIADIC));
  // A negative minimum means none is known, so the first call falls through and sets it. With
  // minimum 2 and size 2, a call of 5 bytes leaves 2 and raises the size to 5; a call of 1 byte
  // falls through and becomes the new minimum.
  if (variadic && !compound && fn->s_parmin >= 0 && static_cast<uint32_t>(fn->s_parmin) <= n) {
    if (fn->s_parsize < n) fn->s_parsize = n;
    return;
  }
  // A change matters once allocation has run before, since code was then built with the old size.
  // In the first iteration the value is merely recorded.
  if (cg_pass.allocIteration > 1 && fn->s_parmin != static_cast<int32_t>(n)) {
    CgType *ft = typeUnqual(fn->s_type);
    // An external function with a prototype, or without parameters, is kept out of the rebuild
    // set; its sizes are still updated below.
    bool externComplete =
        (fn->s_flags & SF_EXTERN) &&
        ((ft != nullptr && !(ft->t_bits & TF_NO_PROTO)) || vec_size(fn->s_paramlist) == 0);
    if (!(fn->s_flags & SF_FAKE) && !externComplete) {
      if (cg_pass.rebuildSet == nullptr) cg_pass.rebuildSet = ptrset_new(symCompare);
      ptrset_add(cg_pass.rebuildSet, fn);
      ZVDEBUG_TRACE("Rebuild it!");
    }
  } else {
    ZVDEBUG_TRACE("Updated");
  }
  fn->s_parmin = static_cast<int32_t>(n);
  // The minimum follows the latest call, but the size only grows: 6 bytes followed by 4 gives
  // minimum 4 and size 6.
  if (fn->s_parsize < n) fn->s_parsize = n;
}

void setIndirectCallParsize(CgNode *call) {
  DB_ASSERT(call->t_op == CALL && call->t_left != NULL && call->t_left->t_op == STAR);
  // Before the points-to graph is complete the targets are not all known, so nothing is set.
  if (!cg_points.pointGraphCompleted || call->t_left == nullptr || call->t_left->t_op != STAR)
    return;
  uint32_t args = 0;
  for (CgNode *a = call->t_right; a != nullptr && a->t_op == COMMA; a = a->t_right) ++args;
  if (call->t_right != nullptr && call->t_right->t_op != COMMA) ++args;
  bool compound = (call->t_flag & NF_INCOMPASSIGN) != 0;
  for (CgSymbol *t : pointTargetSymbols(
           call->t_left->t_left != nullptr ? call->t_left->t_left->t_point : nullptr)) {
    uint32_t count = vec_size(t->s_paramlist);
    // Only targets that fit the call are updated, each with its own argument size. With two
    // declared parameters, one reading its variable part accepts two or more arguments, any other
    // exactly two.
    if (t->s_vastart ? count <= args : count == args) symSetParsize(t, t->s_argsize, compound);
  }
}

void collectDependents(vector *result, CgSymbol *sym) {
  if (sym == nullptr) return;
  // A function without references is not listed itself, but its owner and users are still
  // followed.
  if (symIsFunction(sym) && sym->s_refs != 0) vec_addNotPresent(result, sym);
  CgSymbol *owner = sym->s_owner;
  while (owner != nullptr && !symIsFunction(owner)) owner = owner->s_owner;
  // A local symbol affects the function around it, so the search goes on from the nearest owner
  // that is a function.
  if (owner != nullptr && vec_indexOf(result, owner) == VEC_NO_INDEX)
    collectDependents(result, owner);
  for (vector *users : {sym->s_usedby, sym->s_reachedby})
    for (uint32_t i = 0; i < vec_size(users); ++i) {
      CgSymbol *u = static_cast<CgSymbol *>(vec_elementAt(users, i));
      if (vec_indexOf(result, u) != VEC_NO_INDEX) continue;
      // Added before descending, so two symbols that list each other as users stop at the presence
      // test instead of recursing without end.
      vec_add(result, u);
      collectDependents(result, u);
    }
}

// ---------------------------------------------------------------------------
// Reachable sets and walks

void refreshRootCaches(void) {
  std::vector<CgSymbol *> roots;
  roots.push_back(symFind("_main"));
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level) {
    vector *fns = int_getLevelFuncs(level);
    for (uint32_t i = 0; i < vec_size(fns); ++i)
      roots.push_back(static_cast<CgSymbol *>(vec_elementAt(fns, i)));
  }
  for (CgSymbol *r : roots) {
    CgCallNode *cn = callNodeOf(r);
    if (cn == nullptr || cn->c_node == nullptr) continue;
    dag_node *d = cn->c_node;
    vec_destroy(d->dn_order);
    // The old order is freed and cleared first, so that dag_reachable cannot use it. The call is
    // made for what it leaves in the node, and its result is freed at once.
    d->dn_order = nullptr;
    vec_destroy(dag_reachable(d, 1, 1));
  }
}

vector *funcAllFunctions(void) {
  if (cg_calls.allFunctions == nullptr) cg_calls.allFunctions = vec_new();
  return cg_calls.allFunctions;
}

// True means that some function newly became reentrant, so a caller can repeat until nothing
// changes. Without markMulti the result is false.
bool rebuildCallArcs(bool markMulti) {
  bool changed = false;
  if (cg_calls.universe == nullptr) cg_calls.universe = dag_new_universe(nullptr);
  dag_clear_arcs(cg_calls.universe);
  vector *nodes = dag_universe_nodes(cg_calls.universe);
  // The cycle flags describe the arcs just dropped and would mislead if kept.
  for (uint32_t i = 0; i < vec_size(nodes); ++i)
    static_cast<dag_node *>(vec_elementAt(nodes, i))->dn_flags &= ~DAG_ON_CYCLE;
  if (cg_calls.argArcs == nullptr)
    cg_calls.argArcs = matrix_new(2);
  else
    matrix_removeAll(cg_calls.argArcs);
  std::vector<CgSymbol *> functions;
  vector *all = funcAllFunctions();
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgSymbol *f0 = static_cast<CgSymbol *>(vec_elementAt(all, i));
    CgSymbol *f = funcInstanceForLevel(f0, f0->s_intlevel);
    addCallNode(f);
    // Listed before the body test, so the later loops also meet entries without a body and must
    // test for one themselves.
    functions.push_back(f);
    CgFuncRec *rec = f->s_funcrec;
    if (!(f->s_calls->c_flags & CN_FUNCTION) || rec == nullptr) continue;
    CgSymbol *saved = cg_pass.curFunc;
    cg_pass.curFunc = f;
    CallWalk walk{f, false};
    for (uint32_t t = 0; t < vec_size(rec->f_trees); ++t) {
      CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, t));
      CgNode *w = treeWalk(WALK_POST_RL, &walk, tree, collectCallArcs, false, false, true);
      // The walk may return a different root, which must replace the old one in the list.
      if (w != tree) vec_setAt(rec->f_trees, w, t);
    }
    cg_pass.curFunc = saved;
  }
  // The levels a function runs at follow the calls: the copies for the
  // levels and the reentrancy of functions called at several levels are
  // decided from them.  A function starts with the level its body was
  // read at (the main line for every ordinary function): a function that
  // the walk reaches takes the levels of its callers alone, so that one
  // called only from interrupt functions is not kept for the main line;
  // one it does not reach keeps what it had.
  std::vector<std::pair<CgSymbol *, uint16_t>> before;
  for (CgSymbol *f : functions)
    if (f->s_funcrec != nullptr && f->s_copies == nullptr) {
      before.emplace_back(f, f->s_intlevel);
      // addCalledLevel only adds bits, so without this reset a level whose calls have gone would
      // stay. A function read at 1 and called only from level 1 ends with 2; one not reached gets
      // its 1 back.
      f->s_intlevel = 0;
    }
  walkRoots(addCalledLevel, WALK_ALL);
  for (auto &[f, levels] : before)
    if (f->s_intlevel == 0) f->s_intlevel = levels;
  if (!markMulti) return changed;
  for (CgSymbol *f : functions) {
    if (!int_isMultiBit(f->s_intlevel)) continue;
    // An already marked function returns false, so repeated rebuilds come to report no change.
    if (funcMarkReentrant(f)) changed = true;
    vector *succ = dag_successors(f->s_calls->c_node, 1);
    for (uint32_t s = 0; s < vec_size(succ); ++s) {
      CgSymbol *callee =
          static_cast<CgSymbol *>(static_cast<dag_node *>(vec_elementAt(succ, s))->dn_data);
      // The direct callees are marked too, whatever their own levels. Function pointers among them
      // are passed over, as they have no body to mark.
      if (callee->s_calls != nullptr && (callee->s_calls->c_flags & CN_FUNCTION) &&
          funcMarkReentrant(callee))
        changed = true;
    }
    vec_destroy(succ);
  }
  return changed;
}

namespace {

void noteUnreached(CgSymbol *fn, uint32_t) {
  // Acts only on functions flagged unreferenced: being reached proves them used, so the flag goes
  // and they are queued once for reprocessing.
  if (!(fn->s_track & TR_UNREFERENCED)) return;
  fn->s_track &= ~TR_UNREFERENCED;
  if (cg_pass.reprocess == nullptr) cg_pass.reprocess = vec_new();
  vec_addNotPresent(cg_pass.reprocess, fn);
}

}  // namespace

void computeReachableSets(void) {
  walkRoots(noteUnreached, WALK_ALL);
  // Runs before the sets are filled, so that they are computed from the graph as this walk leaves
  // it.
  walkRoots(rewritePointerCalls, WALK_ALL);
  vector *all = funcAllFunctions();
  for (uint32_t i = 0; i < vec_size(all); ++i) {
    CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(all, i));
    if (f->s_funcrec == nullptr || f->s_calls == nullptr) continue;
    CgCallNode *cn = f->s_calls;
    ptrset_empty(cn->c_reach);
    for (CgSymbol *r : reachableSyms(f, f->s_intlevel)) ptrset_add(cn->c_reach, r);
    ptrset_empty(cn->c_order);
    for (uint32_t a = 0; a < vec_size(cn->c_node->dn_arcs); ++a) {
      dag_arc *arc = static_cast<dag_arc *>(vec_elementAt(cn->c_node->dn_arcs, a));
      // Only arcs of subkind 2 feed the order set, each with everything reachable from its target.
      if (arc->subkind != 2) continue;
      CgSymbol *target = static_cast<CgSymbol *>(arc->target->dn_data);
      for (CgSymbol *r : reachableSyms(target, f->s_intlevel)) ptrset_add(cn->c_order, r);
    }
  }
}

void walkRoots(CgRootWalkFunc callback, uint32_t code) {
  uint32_t saved = cg_pass.curLevel;
  cg_pass.curLevel = 1;
  cg_run.curIntLevel = 1;
  walkOneRoot(symFind("_main"), callback, code);
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level) {
    // The main line is bit 0, and interrupt level n is bit n: level 1 gives 2, level 2 gives 4.
    cg_pass.curLevel = 1u << level;
    cg_run.curIntLevel = cg_pass.curLevel;
    vector *fns = int_getLevelFuncs(level);
    // A function reached from several roots is passed to the callback once for each, so callbacks
    // must bear repetition.
    for (uint32_t i = 0; i < vec_size(fns); ++i)
      walkOneRoot(static_cast<CgSymbol *>(vec_elementAt(fns, i)), callback, code);
  }
  cg_pass.curLevel = saved;
  cg_run.curIntLevel = saved;
}

uint32_t func_hasIntLevel(CgSymbol *fn, uint32_t mask) {
  if (fn == nullptr || fn->s_funcrec == nullptr) return 0;
  return mask & fn->s_funcrec->f_pragmaLevels;
}
