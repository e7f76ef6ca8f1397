// pass: the whole-program pass.  After every input has been read it
// completes the points-to graph, builds the call graphs of _main and the
// interrupt functions, decides reentrancy and the per-level copies,
// chooses the functions to compile, runs the optimiser and the allocation
// until nothing moves, and writes everything that follows the header.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "alert.h"
#include "dag.h"
#include "hash.h"
#include "html.h"
#include "msgids.h"
#include "ptrset.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_cstack.h"
#include "cg_emit.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"

CgPassState cg_pass;

namespace {

std::vector<CgSymbol *> asVector(vector *v) {
  std::vector<CgSymbol *> out;
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.push_back(static_cast<CgSymbol *>(vec_elementAt(v, i)));
  return out;
}

bool isPointerPoint(CgPoint *p) {
  return p->p_sym != nullptr && typeIsKind(typeFtnArrayBase(p->p_sym->s_type), T_PTR);
}

void countCall(CgSymbol *fn, uint32_t) {
  ++fn->s_refs;
  fn->s_track &= ~TR_UNREFERENCED;
}

void clearLevels(CgSymbol *fn, uint32_t) { fn->s_intlevel = 0; }

void addCurrentLevel(CgSymbol *fn, uint32_t) {
  fn->s_intlevel = static_cast<uint16_t>(fn->s_intlevel | cg_pass.curLevel);
  fn->s_homelevel = static_cast<uint16_t>(cg_pass.curLevel);
}

void walkTrees(CgSymbol *fn, uint32_t order) {
  CgFuncRec *rec = fn->s_funcrec;
  for (uint32_t t = 0; rec != nullptr && t < vec_size(rec->f_trees); ++t) {
    CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, t));
    CgNode *w = treeWalk(order, fn, tree, noteAssignments, false, false, true);
    if (w != tree) vec_setAt(rec->f_trees, w, t);
  }
}

void countReferences(void) { walkRoots(countCall, WALK_ALL); }

// The objects of the four lists the classification filled.
std::vector<vector *> objectLists(void) {
  return {cg_globals.initList, cg_globals.constList, cg_globals.noloadList, cg_globals.clearedList};
}

// The straight-line start of a function: its statements until the first
// branch, with the start-up clearing spared where they assign.  A function
// met again while it is being scanned ends the scan (recursion).  The
// objects the statements read keep their clearing, and so the scan ends
// at a call it does not follow (one inside an expression): the function
// called may read any object before the statements after it assign it.
bool startMainScan(CgSymbol *fn, std::set<CgSymbol *> &scanning) {
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr) return true;
  if (!scanning.insert(fn).second) return false;
  bool beforeLabel = true;
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *t = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    if (t == nullptr) continue;
    if (t->t_op == CALL || t->t_op == CALLZAP) {
      if (t->t_left == nullptr || t->t_left->t_op != ID || t->t_left->t_sym == nullptr)
        return false;
      CgSymbol *callee = t->t_left->t_sym;
      if (callee->s_track & (TR_FORCED_REENT | TR_NOREENT)) return false;
      if (t->t_list != nullptr)
        for (uint32_t k = 0; k < vec_size(t->t_list); ++k)
          if (treeHasCall(static_cast<CgNode *>(vec_elementAt(t->t_list, k)))) return false;
      if (treeHasCall(t->t_right)) return false;
      keepClearedReads(t);
      if (callee->s_funcrec != nullptr && !startMainScan(callee, scanning)) return false;
      continue;
    }
    if (t->t_op == CBRANCH || t->t_op == OP_JUMP || t->t_op == OP_JUMPEXIT || t->t_op == OP_SWITCH)
      return false;
    if (t->t_op == LABEL) beforeLabel = false;
    t = treeOptimize(t);
    if (treeHasCall(t)) {
      vec_setAt(rec->f_trees, t, i);
      return false;
    }
    CgNode *r = skipStartupClear(t, beforeLabel);
    vec_setAt(rec->f_trees, r, i);
  }
  return true;
}

void addAsmCallArcs(void) {
  if (cg_opts.asmCallArcs == nullptr) return;
  vector *arcs = hash_values(cg_opts.asmCallArcs);
  for (uint32_t i = 0; i < vec_size(arcs); ++i) {
    auto *arc = static_cast<CgAsmCallArc *>(vec_elementAt(arcs, i));
    CgSymbol *caller = symLookup(arc->caller), *callee = symLookup(arc->callee);
    for (CgSymbol *s : {caller, callee}) {
      if (s->s_funcrec == nullptr && !symIsFunction(s)) {
        s->s_type = typeDerive(cg_types.t_int, T_FTN);
        s->s_class = CLASS_VAR;
        s->s_storage = ST_GLOBAL;
        s->s_flags |= SF_EXTERN;
      }
      addCallNode(s);
    }
    addCallArc(caller, callee, false, 0);
  }
  vec_destroy(arcs);
}

void applyAsmFuncSizes(void) {
  if (cg_opts.asmFuncSizes == nullptr) return;
  vector *sizes = hash_values(cg_opts.asmFuncSizes);
  for (uint32_t i = 0; i < vec_size(sizes); ++i) {
    auto *size = static_cast<CgAsmFuncSize *>(vec_elementAt(sizes, i));
    CgSymbol *fn = symFind(size->name);
    if (fn == nullptr) continue;
    if (fn->s_autosize < size->autoSize) fn->s_autosize = size->autoSize;
    if (fn->s_parsize < size->paramSize) fn->s_parsize = size->paramSize;
  }
  vec_destroy(sizes);
}

// Step 12: the points-to graph to its fixed point, bounded.
void completePoints(vector *all) {
  for (uint32_t changes = 0;;) {
    reBuild(all, true, false);
    if (!pointGraphComplete()) break;
    if (++changes > POINTS_CHANGES_MAX) {
      alert_plain("Looping around pointGraphComplete()\n");
      cg_cleanup(1);
    }
  }
}

void warnNeverCalled(vector *all) {
  uint64_t inlineBit = qualifierBitsOf('T');
  for (CgSymbol *f0 : asVector(all)) {
    CgSymbol *f = funcInstanceForLevel(f0, f0->s_intlevel);
    if (f->s_refs == 0) {
      if (cg_run.featurePass || (f->s_flags & SF_LIBRARY)) continue;
      setPosToFuncStart(f);
      if (f->s_funcrec == nullptr) symTrySetLocation(f);
      bool isInline = inlineBit != 0 && (typeQualBits(f->s_type) & inlineBit) != 0;
      alert_msg(isInline ? msg::function_is_never_called_2053 : msg::function_is_never_called_520,
                symSourceName(f));
    } else {
      walkTrees(f, WALK_PRE_RL);
    }
  }
}

void markObjects(void) {
  for (CgSymbol *s : asVector(cg_globals.initList)) s->s_refs = 0;
  for (CgSymbol *s : asVector(cg_globals.constList)) s->s_refs = 0;
  for (CgSymbol *s : asVector(cg_globals.noloadList)) {
    if (s->s_track & TR_OUTSIDE) s->s_flags |= SF_ASSIGNED;
    s->s_refs = 0;
  }
  for (CgSymbol *s : asVector(cg_globals.clearedList)) {
    s->s_flags |= SF_USE_MARKED;
    if ((s->s_flags & (SF_EXTERN | ABSADDR)) || (s->s_track & TR_OUTSIDE))
      s->s_flags |= SF_ASSIGNED;
    s->s_refs = 0;
  }
  for (vector *list : {cg_globals.constList, cg_globals.initList})
    for (CgSymbol *s : asVector(list)) {
      s->s_flags |= SF_USE_MARKED;
      for (uint32_t i = 0; i < vec_size(s->s_initlist); ++i) {
        CgNode *t = treeCopy(static_cast<CgNode *>(vec_elementAt(s->s_initlist, i)));
        t = treeWalk(WALK_POST_RL, nullptr, t, noteAssignments, false, false, true);
        treeFree(t);
      }
    }
}

// The library functions that no root of the program reaches through the
// call graph.  The roots are main, the interrupt functions, the functions
// called from assembly or through pointers, and every function of the
// program's own sources (they may be compiled although nothing calls them).
// The library holds every run-time routine a program might need, and the
// scan pulls them all in; the rebuilds of every function after the first
// pass over these: their trees, arcs and counts stay those of the first
// rebuild, nothing reached reads them, and only functions chosen for
// compiling are rebuilt after that.  This keeps the cost of a build with
// the routines of the library mostly unused small.
void deferUnreachedRebuilds(vector *all) {
  cg_pass.rebuildDeferred.clear();
  std::unordered_set<CgSymbol *> reached;
  auto reach = [&reached](CgSymbol *f) {
    if (f == nullptr || !reached.insert(f).second) return;
    if (f->s_calls == nullptr || f->s_calls->c_node == nullptr) return;
    vector *v = dag_reachable(f->s_calls->c_node, 1, 1);
    for (uint32_t i = 0; i < vec_size(v); ++i)
      reached.insert(
          static_cast<CgSymbol *>(static_cast<dag_node *>(vec_elementAt(v, i))->dn_data));
    vec_destroy(v);
  };
  reach(symFind("_main"));
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level)
    for (CgSymbol *f : asVector(int_getLevelFuncs(level))) reach(f);
  for (CgSymbol *f : asVector(all))
    if (!(f->s_flags & SF_LIBRARY) || f->s_copies != nullptr ||
        (f->s_calls != nullptr && (f->s_calls->c_flags & CN_ADDRUSED)) ||
        isAsmCallRoot(symName(f)) || func_hasIntLevel(f, ~1u))
      reach(f);
  for (CgSymbol *f : asVector(all))
    if (reached.count(f) == 0) cg_pass.rebuildDeferred.insert(f);
}

vector *chooseFunctions(vector *all) {
  vector *list = vec_new();
  for (CgSymbol *f : asVector(all)) {
    if (f->s_funcrec == nullptr) continue;
    bool take = f->s_refs != 0;
    if (!take && cg_opts.globalOptLevel == 1 && !(cg_run.data_stack_model & STACK_REENTRANT) &&
        !(f->s_track & TR_REENTRANT) && !(f->s_flags & SF_LIBRARY))
      take = true;
    if (take) vec_addNotPresent(list, f);
  }
  return list;
}

void localsNeedMemory(vector *list) {
  for (CgSymbol *f : asVector(list))
    for (vector *locals : {f->s_paramlist, f->s_locals})
      for (CgSymbol *s : asVector(locals)) {
        // A local that nothing reads but that stayed in the function (the
        // stores into a local array or structure that is never read, kept
        // without optimisation) still needs its memory: the code stores
        // into it.  One the removal of unused variables took out does not.
        if (s->s_refs == 0 && (s->s_track & TR_UNREFERENCED)) continue;
        s->s_track |= TR_NOTREG;
        s->s_refs2 = s->s_refs;
        f->s_localrefs += s->s_refs;
      }
}

// Step 31: the machine-state propagation over the call graph.
void propagateStates(vector *all) {
  if (!trackedState.used) return;
  for (uint32_t round = 0; round < TRACKER_ROUNDS_MAX; ++round) {
    for (CgSymbol *f : asVector(all)) f->s_entryseen = 0;
    trackedState.changed = 0;
    walkRoots(funcDryEmit, WALK_FUNCTIONS);
    walkRoots(funcBankFixpoint, WALK_FUNCTIONS);
    if (!trackedState.changed) break;
  }
}

void recordTracking(vector *all) {
  for (CgSymbol *f : asVector(all))
    skiplist_insert(cg_pass.tracking, f,
                    reinterpret_cast<void *>(static_cast<uintptr_t>(f->s_track)));
}

// The allocation loop (phase 5); false when errors ended it.
bool allocationLoop(vector *all, vector *list) {
  constexpr uint64_t PLACEMENT_BITS = (1ull << 18) | (1ull << 27) | (1ull << 28);
  vector *current = list;
  for (;;) {
    ptrset_empty(cg_pass.rebuildSet);
    reBuild(current, false, true);
    refreshRootCaches();
    std::vector<CgSymbol *> order = asVector(current);
    std::stable_sort(order.begin(), order.end(),
                     [](CgSymbol *a, CgSymbol *b) { return orderByCallDepth(&a, &b) < 0; });
    for (CgSymbol *f : order) {
      cg_pass.curFunc = f;
      funcOptimise(f);
      if (!(f->s_track & TR_REENTRANT)) cg_pass.nonReentrantCompiled = true;
    }
    cg_pass.curFunc = nullptr;
    if (alert_errorsOccurred()) return false;
    propagateStates(all);

    vector *next = vec_new();
    cg_pass.instanceMapping = false;
    walkRoots(clearLevels, WALK_ALL);
    walkRoots(addCurrentLevel, WALK_ALL);
    classifyGlobals();
    symAllocateObjects(cg_pass.reprocess, 1);
    cg_pass.allocStage = true;
    resetStackUse();
    allocateStacks();
    cg_pass.stackSize = usageSize(cg_spaces.data);
    symAllocateObjects(cg_pass.reprocess, 2);
    vector *resized = pointUpdatePtrSizes();

    for (CgSymbol *f : asVector(current)) {
      if ((f->s_flags & (SF_FAKE | SF_EXTERN)) || (f->s_track & TR_NOREENT)) continue;
      uint64_t before = reinterpret_cast<uintptr_t>(skiplist_lookup(cg_pass.tracking, f));
      if ((before ^ f->s_track) & PLACEMENT_BITS) collectDependents(next, f);
      skiplist_insert(cg_pass.tracking, f,
                      reinterpret_cast<void *>(static_cast<uintptr_t>(f->s_track)));
    }
    for (CgSymbol *s : asVector(resized)) collectDependents(next, s);
    vec_destroy(resized);
    for (CgSymbol *s : asVector(cg_pass.reprocess)) collectDependents(next, s);
    if (vector *rebuild = ptrset_vector(cg_pass.rebuildSet)) {
      for (CgSymbol *s : asVector(rebuild)) collectDependents(next, s);
      vec_destroy(rebuild);
    }
    vec_removeAll(cg_pass.reprocess);
    if (current != list) vec_destroy(current);
    if (vec_size(next) == 0) {
      vec_destroy(next);
      return true;
    }
    if (++cg_pass.allocIteration > ALLOC_ITERATIONS_MAX) {
      alert_plain("Looping around allocGlobals()\n");
      cg_cleanup(1);
    }
    current = next;
  }
}

int outputOrder(const void *a, const void *b) {
  CgSymbol *x = *static_cast<CgSymbol *const *>(a), *y = *static_cast<CgSymbol *const *>(b);
  bool xf = x->s_funcrec != nullptr, yf = y->s_funcrec != nullptr;
  if (xf != yf) return xf ? -1 : 1;
  int c = strcasecmp(x->s_filename != nullptr ? x->s_filename : "",
                     y->s_filename != nullptr ? y->s_filename : "");
  if (c != 0) return c;
  if (x->s_line != y->s_line) return x->s_line < y->s_line ? -1 : 1;
  return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0;
}

// The FNCALL records of the functions reachable from a root; whether any
// function was found.  The frame objects of non-reentrant functions join
// the frame-object list.
bool callGraphDirectives(CgSymbol *root) {
  bool any = false;
  if (root == nullptr || root->s_calls == nullptr) return false;
  vector *nodes = dag_reachable(root->s_calls->c_node, 1, 1);
  for (uint32_t i = 0; i < vec_size(nodes); ++i) {
    dag_node *d = static_cast<dag_node *>(vec_elementAt(nodes, i));
    CgSymbol *f = funcInstanceForLevel(static_cast<CgSymbol *>(d->dn_data), cg_pass.curLevel);
    // Every function with a body carries the output list's mark by now:
    // a function counts as removed when it is not being compiled.
    bool removed = f->s_funcrec != nullptr && vec_indexOf(cg_pass.compileList, f) == VEC_NO_INDEX;
    if ((f->s_track & TR_NOREENT) || removed || (f->s_flags & SF_ABSARRAY) ||
        f->s_calls == nullptr || (f->s_calls->c_flags & CN_FUNCPTR))
      continue;
    any = true;
    if (!(f->s_track & TR_REENTRANT)) {
      for (vector *locals : {f->s_paramlist, f->s_locals})
        for (CgSymbol *s : asVector(locals))
          if (s->s_space != nullptr) vec_addNotPresent(cg_pass.frameObjects, s);
      for (CgSymbol *area : {f->s_parea, f->s_aarea})
        if (area != nullptr && area->s_space != nullptr)
          vec_addNotPresent(cg_pass.frameObjects, area);
    }
    for (uint32_t a = 0; a < vec_size(f->s_calls->c_node->dn_arcs); ++a) {
      dag_arc *arc = static_cast<dag_arc *>(vec_elementAt(f->s_calls->c_node->dn_arcs, a));
      if (arc->subkind != 1) continue;
      CgSymbol *callee =
          funcInstanceForLevel(static_cast<CgSymbol *>(arc->target->dn_data), cg_pass.curLevel);
      if (callee->s_calls == nullptr || !(callee->s_calls->c_flags & CN_FUNCTION)) continue;
      // a function at a constant address (the null pointer among a
      // function pointer's targets) is no function of the program
      if ((callee->s_track & TR_NOREENT) || (callee->s_flags & SF_ABSARRAY) ||
          strcmp(symCallName(callee), "Fake") == 0)
        continue;
      cg_printf("\tFNCALL\t%s,%s\n", symCallName(f), symCallName(callee));
    }
  }
  vec_destroy(nodes);
  return any;
}

void writeCallGraphRecords(CgSymbol *main) {
  if (!cg_pass.nonReentrantCompiled) return;
  cg_pass.curLevel = 1;
  if (callGraphDirectives(main)) cg_printf("\tFNROOT\t%s\n", symName(main));
  for (uint32_t level = 1; level <= mach_int_numLevels(); ++level) {
    cg_pass.curLevel = 1u << level;
    bool any = false;
    for (CgSymbol *root : asVector(int_getLevelFuncs(level))) {
      if (root->s_flags & SF_EXTERN) continue;
      if (callGraphDirectives(root)) {
        cg_printf("\tFNCALL\tintlevel%u,%s\n", level, symCallName(root));
        any = true;
      }
    }
    if (any) cg_printf("\tglobal\tintlevel%u\n\tFNROOT\tintlevel%u\n", level, level);
  }
  cg_pass.curLevel = 1;
}

void writeDataSizes(void) {
  cg_printf(
      ";!\n;!Data Sizes:\n;!    Strings     %u\n;!    Constant    %u\n;!    Data        %u\n;!    "
      "BSS "
      "        %u\n;!    Persistent  %u\n;!    Stack       %u\n",
      cg_globals.stringBytes, cg_globals.constBytes, cg_globals.initBytes, cg_globals.clearedBytes,
      cg_globals.noloadBytes, cg_pass.stackSize);
}

void writeMainFrame(CgSymbol *main) {
  if (main == nullptr) return;
  cg_printf(";;\n;;Main: autosize = %u, tempsize = %u, incstack = %u, save=%u\n;;\n\n",
            main->s_autosize, main->s_tempsize, main->s_stackinc, main->s_savesize);
}

// Steps 37 to 47: the output.
void finalOutput(vector *all, CgSymbol *main) {
  if (cg_run.codecovRam) ccovPrepare();
  propagateStates(all);
  nodeFreeListClear();
  cg_pass.instanceMapping = true;
  cg_pass.phase = PHASE_OUTPUT;
  cg_pragma.mainExit = false;

  vector *outList = vec_new();
  for (CgSymbol *f : asVector(all))
    if (f->s_funcrec != nullptr) {
      f->s_track |= TR_UNREFERENCED;
      vec_add(outList, f);
    }
  for (vector *l : objectLists())
    for (CgSymbol *s : asVector(l)) vec_add(outList, s);
  vec_sort(outList, outputOrder);
  cg_run.codeOutputOff = 0;
  mach_emitLegacyAsmExterns();
  for (CgSymbol *s : asVector(outList)) {
    if (s->s_level > 1 && (s->s_storage & 5) != 0) continue;
    if (s->s_funcrec != nullptr) cg_pass.curFunc = s;
    sdb_symbol(s, SDB_DEFINITION);
  }
  cg_pass.curFunc = nullptr;
  // The reports of the information page list the symbols in this order.
  if (cg_pass.outputList != nullptr) vec_destroy(cg_pass.outputList);
  cg_pass.outputList = outList;

  walkRoots(dumpauto, WALK_ALL);
  if (alert_errorsOccurred()) return;
  if (cg_pass.frameObjects == nullptr) cg_pass.frameObjects = vec_new();
  writeCallGraphRecords(main);
  cg_pass.curLevel = 1;
  cg_pass.curFunc = nullptr;
  outputData();
  writeStackLayout(cg_pass.frameObjects);
  writeDataSizes();
  writeReportsBeforeMain();
  writeMainFrame(main);
  writeReportsAfterMain();
  walkRoots(funcOutput, WALK_ALL);
  if (cg_opts.udf) {
    HTML_heading(2, "Function Information");
    HTML_setClass("funcinfo");
    HTML_startTable(2);
    walkRoots(reportFunctionInfo, WALK_ALL);
    HTML_endTable();
  }
  if (cg_run.codecovRam) ccovWriteTables();
}

}  // namespace

void wholeProgramPass(void) {
  cg_pass.phase = PHASE_POINTS;
  if (cg_run.addrqualMode == 1 || cg_run.addrqualMode == 8) cg_pass.allocStage = true;
  int_buildVectorTables();
  if (cg_pass.reprocess == nullptr) cg_pass.reprocess = vec_new();
  CgSymbol *main = symFind("_main");
  if (cg_spaces.cstackSpaces == nullptr) cg_spaces.cstackSpaces = vec_new();
  if (vec_size(cg_spaces.cstackSpaces) == 0 && cg_spaces.data != nullptr) {
    vec_add(cg_spaces.cstackSpaces, cg_spaces.data);
    cg_spaces.data->v_flags |= VS_CSTACK;
  }
  if (main == nullptr || main->s_funcrec == nullptr) {
    if (cg_run.featurePass) return;
    // The message names no source position: nothing in the program is at fault.
    alert_msgNoLine(msg::main_function_not_defined, "_main");
    cg_cleanup(1);
  }
  if (cg_pragma.mainExit) {
    main->s_flags |= SF_MAINEXIT;
    main->s_refs = 1;
  }
  addAsmCallArcs();
  applyAsmFuncSizes();

  // Phase 1.
  vector *all = funcAllFunctions();
  reBuild(all, true, false);
  decideReentrancy();
  for (CgSymbol *f : asVector(cg_calls.externals)) {
    CgType *ft = typeUnqual(f->s_type);
    CgType *rt = ft != nullptr && ft->t_item == T_FTN ? ft->t_sub : nullptr;
    if (rt == nullptr || !typeIsKind(rt, T_PTR)) continue;
    if (CgSymbol *pseudo = mach_constPtrTarget(typeSub(rt), rt, 0, false))
      pointArc(symPoint(funcRetvalSym(f)), 1, symPoint(pseudo), 0);
  }
  std::set<CgSymbol *> scanning;
  startMainScan(main, scanning);
  for (CgSymbol *s : asVector(cg_globals.clearedList)) {
    if (!typeIsKind(s->s_type, T_PTR) || (s->s_flags & SF_STRING)) continue;
    CgPoint *p = symPoint(s);
    if (p->p_targets != nullptr && !ptrset_isEmpty(p->p_targets)) continue;
    treeFree(buildtree(ASSIGN, nodeNewId(s), nodeConstOfType(0, s->s_type)));
  }

  // Points-to completion.
  completePoints(all);
  for (CgPoint *p : allPointNodes()) {
    if (!isPointerPoint(p)) continue;
    pointDropFtnTargets(p, false);
    symSetLocation(p->p_sym);
    pointSize(p);
  }
  cg_points.pointGraphCompleted = 1;
  for (CgPoint *p : allPointNodes()) {
    if (!isPointerPoint(p)) continue;
    symSetLocation(p->p_sym);
    mach_checkPtrQualTargets(p);
  }
  deferUnreachedRebuilds(all);
  reBuild(all, true, false);
  cg_pass.treeOptPhase = true;

  walkRoots(markPointerTargets, WALK_POINTERS);
  walkRoots(warnCorruptParams, WALK_ALL);
  for (CgSymbol *f : asVector(all)) {
    f->s_track |= TR_UNREFERENCED;
    f->s_refs = 0;
  }
  countReferences();
  warnNeverCalled(all);
  if (cg_run.featurePass) return;

  // Phases 2 and 3: the functions to compile.
  deferUnreachedRebuilds(all);
  reBuild(all, true, false);
  cg_pass.rebuildDeferred.clear();
  for (CgSymbol *f : asVector(all)) f->s_refs = 0;
  countReferences();
  for (CgSymbol *f : asVector(all))
    if (f->s_refs == 0 && (f->s_track & T_ADDR)) {
      const char *n = symName(f);
      cg_printf(";; Function %s is unused but had its address taken\nglobal %s\n%s equ 0\n", n, n,
                n);
    }
  markObjects();
  vector *list = chooseFunctions(all);
  cg_pass.compileList = list;
  cg_pass.phase = PHASE_CHOOSE;
  reBuild(list, false, false);
  for (vector *l : objectLists()) removeUnusedVars(l, false);
  for (CgSymbol *f : asVector(list)) {
    removeUnusedVars(f->s_paramlist, false);
    removeUnusedVars(f->s_locals, false);
  }
  cg_pass.lateTreePhase = true;
  cg_pass.phase = PHASE_CHOOSE2;
  reBuild(list, false, false);
  for (vector *l : objectLists())
    for (CgSymbol *s : asVector(l)) s->s_refs = 0;
  for (CgSymbol *f : asVector(list)) walkTrees(f, WALK_PRE_RL);
  for (vector *l : {cg_globals.initList, cg_globals.noloadList, cg_globals.clearedList}) {
    removeUnusedVars(l, false);
    for (CgSymbol *s : asVector(l)) s->s_refs2 = s->s_refs;
  }
  localsNeedMemory(list);
  vec_removeAll(cg_pass.reprocess);
  cg_pass.instanceMapping = true;
  classifyGlobals();
  vec_destroy(pointUpdatePtrSizes());
  allocateStacks();
  // The frames just placed are what the first rebuild of the allocation
  // loop sizes its pointers by: the pointer objects take the same sizes,
  // so that the loop's test for changed sizes compares with what the
  // trees were built with.
  vec_destroy(pointUpdatePtrSizes());
  cg_pass.tracking = skiplist_new(nullptr, nullptr, nullptr);
  recordTracking(all);
  if (cg_pass.rebuildSet == nullptr) cg_pass.rebuildSet = ptrset_new(symCompare);
  cg_pass.allocIteration = 1;

  // The allocation loop (phase 5).
  cg_pass.phase = PHASE_ALLOC;
  if (!allocationLoop(all, list)) return;
  cg_pass.paramBank = stackParamBank();
  finalOutput(all, main);
}
