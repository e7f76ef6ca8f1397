// reentrancy: which functions use a reentrant frame, the copies of
// non-reentrant functions for each interrupt level they are called from,
// and the rebuild of a list of functions that the pass runs whenever the
// program has changed.
#include <cstring>
#include <set>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "dag.h"
#include "hash.h"
#include "matrix.h"
#include "msgids.h"
#include "ptrset.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_func.h"
#include "cg_funcmarks.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "interrupts.h"
#include "mach.h"
#include "pcode.h"

namespace {

// The bits of s_flags a parameter or auto copy keeps.
constexpr uint64_t COPY_FLAGS_MASK = 0x2019B8D98ull;

// A build whose qualifier table has no 'R' entry trips the assertion; with assertions off the
// function simply counts as unqualified.
bool hasReentrantQual(CgSymbol *fn) {
  uint64_t bit = qualifierBitsOf('R');
  DB_ASSERT(bit != 0);
  return bit != 0 && (typeQualBits(fn->s_type) & bit) != 0;
}

// Runs the work on every function of the list that has a body, with the
// current level set to the function's own levels.
template <typename Work>
void atOwnLevels(vector *list, Work work) {
  // The size is read again on each round, so functions that the work appends to the list are
  // visited as well.
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(list, i));
    if (f->s_funcrec == nullptr) continue;
    // One saved value restores both copies of the level, so cg_pass.curLevel and
    // cg_run.curIntLevel agree once the call returns. Work that returns early, as the deferred
    // check in reBuild does, still gets the restore.
    uint32_t saved = cg_pass.curLevel;
    cg_pass.curLevel = f->s_intlevel;
    cg_run.curIntLevel = f->s_intlevel;
    work(f);
    cg_pass.curLevel = saved;
    cg_run.curIntLevel = saved;
  }
}

// Copies the graph's answer into a std::vector so that the temporary list can be destroyed here;
// the nodes themselves stay with the call graph. A null root or one without a call node gives an
// empty result.
std::vector<dag_node *> reachableNodes(CgSymbol *root) {
  std::vector<dag_node *> result;
  if (root == nullptr || root->s_calls == nullptr) return result;
  vector *v = dag_reachable(root->s_calls->c_node, 1, 1);
  for (uint32_t i = 0; i < vec_size(v); ++i)
    result.push_back(static_cast<dag_node *>(vec_elementAt(v, i)));
  vec_destroy(v);
  return result;
}

bool isReentrant(const CgSymbol *s) { return (s->s_track & TR_REENTRANT) != 0; }
bool isForced(const CgSymbol *s) { return (s->s_track & TR_FORCED_REENT) != 0; }

// Pairs parameters by position and adds an arc from the point of each parameter of `to` to its
// partner in `from`. Lists of different length have no sound pairing, so nothing is linked then.
void linkParams(CgSymbol *from, CgSymbol *to) {
  if (from->s_paramlist == nullptr || to->s_paramlist == nullptr ||
      vec_size(from->s_paramlist) != vec_size(to->s_paramlist))
    return;
  for (uint32_t i = 0; i < vec_size(from->s_paramlist); ++i)
    pointArc(symPoint(static_cast<CgSymbol *>(vec_elementAt(to->s_paramlist, i))), 1,
             symPoint(static_cast<CgSymbol *>(vec_elementAt(from->s_paramlist, i))), 1);
}

// A copy of one parameter or auto for the copy `owner` of its function.
CgSymbol *copyLocal(CgSymbol *orig, CgSymbol *owner, const char *prefix, uint32_t levelBit) {
  CgSymbol *c = symNew();
  // The copy takes every field of the original: the sets and lists the new
  // symbol came with go first.
  bitset_destroy(c->s_regs);
  vec_destroy(c->s_usedby);
  vec_destroy(c->s_reachedby);
  *c = *orig;
  // The struct assignment overwrote the serial that symNew gave, so a new one is drawn; without it
  // the copy and the original would carry the same serial.
  c->s_serial = ++cg_sym.serial;
  c->s_owner = owner;
  c->s_basename = cache_concat(prefix, orig->s_basename != nullptr ? orig->s_basename : "");
  c->s_lexname = c->s_basename;
  c->s_flags = orig->s_flags & COPY_FLAGS_MASK;
  // After the struct assignment these four still refer to the original's points and lists. They
  // are cleared so that changes made through the copy do not reach the original, and so that
  // symPoint below works on a point of the copy's own.
  c->s_point = nullptr;
  c->s_addrpoint = nullptr;
  c->s_usedby = nullptr;
  c->s_reachedby = nullptr;
  // An auto loses its register decisions and belongs to the one level of the copy. A parameter
  // keeps the track bits and the level mask of the original.
  if (orig->s_storage == ST_AUTO) {
    c->s_track &= ~(TR_NOTREG | TR_INREG | (1ull << 24));
    c->s_intlevel = static_cast<uint16_t>(levelBit);
  }
  // The copied code uses the pointer as the original did, so its point starts with the same
  // targets and object size. The targets are united into a separate set, not shared, and later
  // additions to one leave the other alone.
  if (orig->s_point != nullptr && typeIsPtrOrPtrArray(orig->s_type)) {
    CgPoint *p = symPoint(c);
    CgPoint *op = orig->s_point;
    if (op->p_targets != nullptr) {
      if (p->p_targets == nullptr) p->p_targets = ptrset_new(pointCompare);
      ptrset_union(p->p_targets, op->p_targets);
    }
    p->p_objsize = op->p_objsize;
  }
  return c;
}

}  // namespace

// Answers 0 for a letter the table does not have; the table ends with an entry whose name is null.
uint64_t qualifierBitsOf(char letter) {
  for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q)
    if (q->q_letter == letter) return q->q_bits;
  return 0;
}

// The low four bits of the model word must name a stack model by the time this is asked; two of
// the models permit reentrant frames.
bool reentrancyAllowed(void) {
  DB_ASSERT((cg_run.data_stack_model & 0xF) != 0);
  return (cg_run.data_stack_model & (STACK_REENTRANT | STACK_AUTOHYBRID)) != 0;
}

// Starts at the owner, so a reentrant function is not itself counted as inside one, while a symbol
// nested several owners deep is. A null symbol answers false.
bool inReentrantFunc(CgSymbol *sym) {
  for (CgSymbol *o = sym != nullptr ? sym->s_owner : nullptr; o != nullptr; o = o->s_owner)
    if (symIsFunction(o) && isReentrant(o)) return true;
  return false;
}

// Walks the type down to the function types in it and marks the symbol that carries each one.
// Pointers and arrays pass the same symbol on, so a variable of type pointer to function is marked
// itself; a struct hands the mark to its member symbols instead.
void markReentrant(CgSymbol *sym, CgType *type) {
  if (type == nullptr) return;
  if (type->t_bits & TF_REENT_WALKED) return;
  // Set before the descent so that a type that contains itself ends the recursion. For a struct
  // with a member pointing to the same struct, the walk goes struct, member, pointer, struct, and
  // stops here on the second visit.
  type->t_bits |= TF_REENT_WALKED;
  if ((typeQualBits(sym->s_type) & QUAL_MINTVG) ||
      (sym->s_owner != nullptr && (typeQualBits(sym->s_owner->s_type) & QUAL_MINTVG)))
    cg_run.mintvg |= 1;
  CgType *u = typeUnqual(type);
  if (u == nullptr) return;
  switch (u->t_item) {
    case T_FTN:
      // A symbol barred from reentrancy leaves before any global flag is raised, so it does not
      // make the program count as using reentrant frames.
      if (sym->s_track & TR_NOREENT) return;
      cg_calls.reentrancyMark = true;
      cg_run.reentrant = 1;
      sym->s_track |= TR_REENTRANT;
      // The returned value may itself be or hold a function pointer, so its symbol is walked by
      // its own type.
      if (CgSymbol *rv = funcRetvalSym(sym)) markReentrant(rv, rv->s_type);
      break;
    case T_PTR:
    case T_ARRAY:
      markReentrant(sym, u->t_sub);
      break;
    case T_STRUCT:
      for (uint32_t i = 0; i < vec_size(u->t_members); ++i) {
        CgSymbol *m = static_cast<CgSymbol *>(vec_elementAt(u->t_members, i));
        markReentrant(m, m->s_type);
      }
      break;
    default:
      break;
  }
}

// Works in three steps that build on each other: pointers with mixed targets, recursion and shared
// use across interrupts over the fresh call graph, then agreement between pointers and targets.
// The answer tells whether a mark or a call arc changed. reBuild runs it once before the trees are
// built and once after.
bool decideReentrancy(void) {
  bool changed = false;
  bool allowed = reentrancyAllowed();

  // Function pointers that mix reentrant and non-reentrant targets make
  // all of them reentrant.
  for (CgPoint *p : allPointNodes()) {
    if (p->p_sym == nullptr || !pointIsFuncPtr(p)) continue;
    std::vector<CgSymbol *> targets = pointTargetSymbols(p);
    // A single target cannot disagree with itself; the last step of this function still matches it
    // with its pointer.
    if (targets.size() < 2) continue;
    bool some = false, others = false;
    for (CgSymbol *t : targets) {
      // Done ahead of the skip below, so targets that are not functions are marked as well.
      t->s_track |= T_ADDR;
      if (!symIsFunction(t) || (t->s_flags & SF_FAKE)) continue;
      (isReentrant(t) ? some : others) = true;
    }
    // With targets f reentrant and g and h not, both flags are set and all three go to
    // funcMarkReentrant, since one call through the pointer can use only one kind of frame.
    // `changed` is set only when that call reports a change.
    if (some && others)
      for (CgSymbol *t : targets)
        if (symIsFunction(t) && !(t->s_flags & SF_FAKE) && funcMarkReentrant(t)) changed = true;
  }

  // Must follow the marks above and precede everything below: the reachable sets and the cycle
  // search both read the arcs rebuilt here.
  if (rebuildCallArcs(allowed)) changed = true;
  computeReachableSets();

  // Recursion.
  CgSymbol *main = symFind("_main");
  // Without a _main that has a call node the whole step is skipped, the interrupt handlers
  // included.
  if (main != nullptr && main->s_calls != nullptr) {
    // The searches from main and from all handlers finish before any node is examined, because the
    // loops below read the DAG_ON_CYCLE marks they leave on the nodes.
    dag_find_cycle(main->s_calls->c_node, 1, nullptr);
    vector *isrs = int_getAllISRs();
    for (uint32_t i = 0; i < vec_size(isrs); ++i) {
      CgSymbol *isr = static_cast<CgSymbol *>(vec_elementAt(isrs, i));
      if (isr->s_calls == nullptr) alert_fatal(msg::zv8_has_encountered_an_internal_error);
      dag_find_cycle(isr->s_calls->c_node, 1, nullptr);
    }
    std::set<dag_node *> reached;
    for (dag_node *d : reachableNodes(main)) {
      reached.insert(d);
      if (!(d->dn_flags & DAG_ON_CYCLE) || (d->dn_flags & 2)) continue;
      CgSymbol *fn = static_cast<CgSymbol *>(d->dn_data);
      // The function's own qualifier permits a reentrant frame even where the stack model does
      // not. With neither, the recursion is reported once and the function keeps its static frame.
      if (allowed || hasReentrantQual(fn)) {
        if (funcForceReentrant(fn)) changed = true;
      } else {
        setPosToFuncStart(fn);
        if (fn->s_funcrec == nullptr) symTrySetLocation(fn);
        alert_msgOnce(msg::recursive_function_call_to, symSourceName(fn));
      }
    }
    // `reached` grows with each handler, so a node found in it is reachable from main or an
    // earlier handler and could be entered again while active. If main and the first handler both
    // reach f, f is marked. If only the first and second handlers reach g, the first adds it and
    // the second marks it.
    if (allowed)
      for (uint32_t i = 0; i < vec_size(isrs); ++i) {
        for (dag_node *d : reachableNodes(static_cast<CgSymbol *>(vec_elementAt(isrs, i)))) {
          CgSymbol *fn = static_cast<CgSymbol *>(d->dn_data);
          if (d->dn_flags & DAG_ON_CYCLE) {
            if (funcForceReentrant(fn)) changed = true;
          } else if (reached.count(d) != 0) {
            if (funcMarkReentrant(fn)) changed = true;
          }
          reached.insert(d);
        }
      }
    vec_destroy(isrs);
  }

  // Function-pointer objects and their targets share their kind of frame.
  for (CgPoint *p : allPointNodes()) {
    CgSymbol *ptr = p->p_sym;
    if (ptr == nullptr || !pointIsFuncPtr(p)) continue;
    for (CgSymbol *t : pointTargetSymbols(p)) {
      // Marks pass in both directions, the forced kind before the plain one. The plain tests then
      // see what the forced ones have just set.
      if (isForced(t) && !isForced(ptr) && funcForceReentrant(ptr)) changed = true;
      if (isForced(ptr) && !isForced(t) && funcForceReentrant(t)) changed = true;
      if (isReentrant(t) && !isReentrant(ptr) && funcMarkReentrant(ptr)) changed = true;
      if (isReentrant(ptr) && !isReentrant(t) && funcMarkReentrant(t)) changed = true;
      linkParams(ptr, t);
    }
  }
  return changed;
}

// Keeps each function for its lowest interrupt level and makes a copy for each further one. The
// group shares one s_copies vector indexed by bit number. For levels 0x5 the original keeps 0x1 at
// index 0 and a copy for 0x4 goes to index 2. Copies are appended to the list being walked, but
// each has a single level bit, so they are not copied in turn.
bool duplicateForLevels(vector *list) {
  bool made = false;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(list, i));
    CgFuncRec *rec = f->s_funcrec;
    // Reentrant functions can serve several levels with one body, and without a function record
    // there are no statement nodes to copy.
    if ((f->s_track & (TR_REENTRANT | TR_NOREENT)) || (f->s_flags & SF_EXTERN) || rec == nullptr)
      continue;
    if (!int_isMultiBit(f->s_intlevel)) continue;
    // A function that has a group but is no longer an entry of it is left as it is.
    if (f->s_copies != nullptr && vec_indexOf(f->s_copies, f) == VEC_NO_INDEX) continue;
    if (isAsmCallRoot(symName(f))) continue;
    cg_run.duplicates = 1;
    uint32_t levels = f->s_intlevel;
    bool first = true;
    for (uint32_t b = 0; b < 16; ++b) {
      uint32_t bit = 1u << b;
      if (!(levels & bit)) continue;
      // The lowest set bit goes to the original. s_ointlevel remembers the full mask, for example
      // 0x5, while s_intlevel and the record shrink to 0x1; `levels` was read beforehand, so the
      // loop still sees the other bits.
      if (first) {
        first = false;
        f->s_ointlevel = static_cast<uint16_t>(levels);
        f->s_intlevel = static_cast<uint16_t>(bit);
        rec->f_levels = static_cast<uint16_t>(bit);
        f->s_homelevel = static_cast<uint16_t>(cg_pass.curLevel);
        continue;
      }
      if (rec->f_pragmaLevels >= 2 && (rec->f_pragmaLevels & bit)) continue;
      if (f->s_copies == nullptr) f->s_copies = vec_new();
      // s_intlevel holds exactly one bit by now, so the trailing zero count is the original's
      // index. Storing it again on later rounds changes nothing.
      vec_setAt(f->s_copies, f, static_cast<uint32_t>(__builtin_ctz(f->s_intlevel)));
      // An entry left by an earlier run is kept, so repeated rebuilds do not make a second copy
      // for the same level.
      if (vec_elementAt(f->s_copies, b) != nullptr) continue;

      const char *prefix = int_levelSuffix(bit);
      CgSymbol *c = symNew();
      c->s_intlevel = static_cast<uint16_t>(bit);
      c->s_homelevel = static_cast<uint16_t>(cg_pass.curLevel);
      c->s_ointlevel = static_cast<uint16_t>(bit);
      c->s_type = typeRederive(f->s_type);
      c->s_storage = f->s_storage;
      c->s_class = f->s_class;
      c->s_level = f->s_level;
      // The same vector, not a duplicate: entries added later are seen by the whole group, and it
      // may be freed only once.
      c->s_copies = f->s_copies;
      vec_setAt(f->s_copies, c, b);
      // The prefix makes the names of each level distinct, while s_realname, file and lines stay
      // those of the source function.
      c->s_basename = cache_concat(prefix, f->s_basename);
      c->s_lexname = cache_concat(prefix, f->s_lexname != nullptr ? f->s_lexname : f->s_basename);
      c->s_callname = cache_concat(prefix, symCallName(f));
      c->s_realname = f->s_realname;
      c->s_filename = f->s_filename;
      c->s_line = f->s_line;
      c->s_lastline = f->s_lastline;
      c->s_hasbody = f->s_hasbody;
      c->s_vastart = f->s_vastart;
      // Negative means not yet fixed; reBuild sets it when it first lays out a reentrant function
      // that returns its value in memory.
      c->s_parmin = -1;
      c->s_space = symSelectSpace(c, false);
      bitset_destroy(c->s_regs);
      c->s_regs = bitset_new();
      c->s_parsize = f->s_parsize;
      c->s_parsavesize = f->s_parsavesize;
      // Only these two bits carry over. The skip list insertion below stores this value, so it has
      // to come after.
      c->s_track = (f->s_track & (T_ADDR | TR_FUNCTION));
      c->s_flags |= f->s_flags & (SF_LIBRARY | SF_LIBSCAN);
      if (cg_pass.tracking != nullptr)
        skiplist_insert(cg_pass.tracking, c, reinterpret_cast<void *>(c->s_track));
      if (!cg_run.featurePass) {
        setPosToFuncStart(f);
        alert_msgOnce(msg::non_reentrant_function_appears_in_multiple_1510, symSourceName(f));
      }
      // Parameters and autos.
      c->s_paramlist = vec_new();
      for (uint32_t p = 0; p < vec_size(f->s_paramlist); ++p)
        vec_add(c->s_paramlist, copyLocal(static_cast<CgSymbol *>(vec_elementAt(f->s_paramlist, p)),
                                          c, prefix, bit));
      c->s_locals = vec_new();
      for (uint32_t a = 0; a < vec_size(f->s_locals); ++a)
        vec_add(c->s_locals,
                copyLocal(static_cast<CgSymbol *>(vec_elementAt(f->s_locals, a)), c, prefix, bit));
      // Temporaries are found by their position among the original's locals, so c->s_locals must
      // be complete first. If a temporary is the original's local number 3, the copy's local
      // number 3 is taken; one that is not among the locals leaves a null to keep the positions
      // aligned.
      if (f->s_templist != nullptr) {
        c->s_templist = vec_new();
        for (uint32_t a = 0; a < vec_size(f->s_templist); ++a) {
          uint32_t at = vec_indexOf(f->s_locals, vec_elementAt(f->s_templist, a));
          vec_add(c->s_templist, at != VEC_NO_INDEX ? vec_elementAt(c->s_locals, at) : nullptr);
        }
      }
      // The copy's record: the raw trees of the function, its own maps.
      CgFuncRec *cr = new CgFuncRec{};
      cr->f_tracked = vec_new();
      cr->f_replaced = matrix_new(1);
      cr->f_labels = matrix_new(1);
      cr->f_failedRegs = matrix_new(3);
      cr->f_flow = dag_new_universe(nullptr);
      cr->f_blocks = vec_new();
      cr->f_allRegs = bitset_new();
      cr->f_blockRegs = bitset_new();
      cr->f_funcsym = c;
      cr->f_levels = static_cast<uint16_t>(bit);
      cr->f_pragmaLevels = rec->f_pragmaLevels;
      // Left empty on purpose: the copy joins the list before reBuild reaches funcBuildTrees,
      // which works on it like the other functions.
      cr->f_trees = vec_new();
      cr->f_stmtNodes = vec_new();
      // Nodes are copied one by one, so rewriting the trees of one level leaves the other levels'
      // nodes untouched.
      for (uint32_t s = 0; s < vec_size(rec->f_stmtNodes); ++s) {
        vector *orig = static_cast<vector *>(vec_elementAt(rec->f_stmtNodes, s));
        vector *copy = vec_new();
        for (uint32_t n = 0; n < vec_size(orig); ++n)
          vec_add(copy, nodeCopy(static_cast<CgNode *>(vec_elementAt(orig, n))));
        vec_add(cr->f_stmtNodes, copy);
      }
      c->s_funcrec = cr;
      addCallNode(c);
      funcEnsureAreaSyms(c);
      CgSymbol *frv = funcRetvalSym(f), *crv = funcRetvalSym(c);
      // Callers of the copy must see the same possible targets in its returned pointer as callers
      // of the original.
      if (frv != nullptr && crv != nullptr && frv->s_point != nullptr) {
        CgPoint *cp = symPoint(crv);
        if (frv->s_point->p_targets != nullptr) {
          if (cp->p_targets == nullptr) cp->p_targets = ptrset_new(pointCompare);
          ptrset_union(cp->p_targets, frv->s_point->p_targets);
        }
        cp->p_objsize = frv->s_point->p_objsize;
      }
      // Function pointers recorded under the original's name may also lead to the copy, so each
      // gets an arc to its address.
      if (cg_calls.fptrTargets != nullptr)
        if (vector *ptrs = static_cast<vector *>(hash_lookup(cg_calls.fptrTargets, symName(f))))
          for (uint32_t p = 0; p < vec_size(ptrs); ++p)
            pointArc(symPoint(static_cast<CgSymbol *>(vec_elementAt(ptrs, p))), 1, symAddrPoint(c),
                     0);
      vec_add(list, c);
      // When the list is the program-wide one, the line above has already added the copy.
      if (list != funcAllFunctions()) vec_addNotPresent(funcAllFunctions(), c);
      made = true;
    }
    if (f->s_copies != nullptr) {
      uint32_t entries = 0;
      for (uint32_t k = 0; k < vec_size(f->s_copies); ++k)
        if (vec_elementAt(f->s_copies, k) != nullptr) ++entries;
      // A group exists to choose between levels, so one entry is not expected. With assertions off
      // the vector is dropped and the function counts as uncopied.
      if (entries <= 1) {
        DB_ASSERT(0 && "a copies vector with a single entry");
        vec_destroy(f->s_copies);
        f->s_copies = nullptr;
      }
    }
  }
  // copies and their groups change what the calls' callees are
  ++cg_calls.bodyChanges;
  return made;
}

// Copies come first so that they pass through all later steps with the originals. Frame sizes and
// register sets are then reset, reentrancy is decided, the trees are built and lowered, and
// reentrancy is decided again before arguments are hoisted. noRewalk leaves out the assignment
// walk; final adds the splitting of assignment chains.
void reBuild(vector *list, bool noRewalk, bool final) {
  if (cg_points.pointGraphCompleted) duplicateForLevels(list);
  if (!final) {
    alert_setMessageState(0, 5);
    alert_setMessageState(0, 7);
  }
  bitset *all = reg_classSet(cg_target.allRegsClass);
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(list, i));
    if (f->s_regs == nullptr) f->s_regs = bitset_new();
    // Each rebuild starts again from the full register set, so limits found by an earlier run do
    // not linger.
    if (all != nullptr) bitset_copy(&f->s_regs, all);
    f->s_vargsize = 0;
    uint32_t fixed = funcLayoutParams(f);
    f->s_argsize = fixed;
    f->s_parsize = fixed;
    // Functions without a call node, or without CN_ADDRUSED on it, keep the plain parameter size.
    if (f->s_calls == nullptr || !(f->s_calls->c_flags & CN_ADDRUSED)) continue;
    CgType *ft = typeUnqual(f->s_type);
    CgType *rt = ft != nullptr && ft->t_sub != nullptr ? funcValueType(f) : nullptr;
    uint32_t retSize = rt != nullptr ? typeSize(rt) : 0;
    if (retSize != 0 && mach_retvalInMemory(rt, f)) {
      if (isReentrant(f)) {
        // Fixed once and kept over later rebuilds, so that growth of the area does not raise its
        // own minimum.
        if (f->s_parmin < 0) f->s_parmin = static_cast<int32_t>(fixed);
        ZVDEBUG_TRACEF("reBuild(%s)PGC(%u): s_parmin = %d", symName(f),
                       cg_points.pointGraphCompleted, f->s_parmin);
        if (retSize > static_cast<uint32_t>(f->s_parmin)) {
          ZVDEBUG_TRACEF("reBuild(%s)PGC(%u): s_parmin = %d, s_parsize = %d", symName(f),
                         cg_points.pointGraphCompleted, f->s_parmin, f->s_parsize);
          // With a minimum of 2 and a return value of 8 bytes, 6 extra bytes are noted and
          // s_argsize becomes 8. Both are set before funcLayoutParams runs again.
          f->s_vargsize = retSize - static_cast<uint32_t>(f->s_parmin);
          fixed = retSize;
          f->s_argsize = fixed;
          funcLayoutParams(f);
        }
      }
      if (f->s_parsize < retSize) f->s_parsize = retSize;
      CgSymbol *area = funcParamAreaSym(f);
      if (area != nullptr && typeIsKind(area->s_type, T_PTR) && area->s_point != nullptr &&
          f->s_parsize < pointSize(area->s_point))
        f->s_parsize = pointSize(area->s_point);
    }
    // The steps above only raise s_parsize beyond the fixed size. A non-reentrant function with 2
    // bytes of parameters and an 8-byte value returned in memory ends with s_parsize 8, s_argsize
    // 2 and 6 here.
    f->s_vargsize = f->s_parsize - f->s_argsize;
  }
  decideReentrancy();
  atOwnLevels(list, [noRewalk, final](CgSymbol *f) {
    if (cg_pass.rebuildDeferred.count(f) != 0) return;
    funcBuildTrees(f);
    funcUnusedReturn(f, noRewalk);
    funcLowerTrees(f);
    if (final) splitAssignChains(f);
  });
  // The second decision works on the program as the built and lowered trees have left it.
  decideReentrancy();
  atOwnLevels(list, [noRewalk](CgSymbol *f) {
    // Work goes to the member of the copy group that serves this level, which need not be f
    // itself.
    CgSymbol *inst = funcInstanceForLevel(f, f->s_intlevel);
    hoistConflictingArgs(inst);
    if (!noRewalk) {
      CgFuncRec *rec = inst->s_funcrec;
      for (uint32_t t = 0; rec != nullptr && t < vec_size(rec->f_trees); ++t) {
        CgNode *tree = static_cast<CgNode *>(vec_elementAt(rec->f_trees, t));
        CgNode *w = treeWalk(WALK_PRE_RL, inst, tree, noteAssignments, false, false, true);
        // The walk may hand back a different root, which then has to replace the old one in the
        // list.
        if (w != tree) vec_setAt(rec->f_trees, w, t);
      }
    }
  });
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(list, i));
    for (vector *locals : {f->s_paramlist, f->s_locals})
      for (uint32_t k = 0; k < vec_size(locals); ++k) {
        CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(locals, k));
        // A parameter or auto with counted references has to stay in memory, and its count is
        // added to that of its function.
        if (s->s_refs == 0) continue;
        s->s_track |= TR_NOTREG;
        f->s_localrefs += s->s_refs;
      }
  }
  vector *roots = cg_opts.asmCallRoots != nullptr ? hash_values(cg_opts.asmCallRoots) : nullptr;
  for (uint32_t i = 0; i < vec_size(roots); ++i) {
    auto *root = static_cast<CgAsmCallRoot *>(vec_elementAt(roots, i));
    // These counts are matched by name; a root whose name has no symbol is passed over.
    if (CgSymbol *f = symFind(root->name)) f->s_refs += root->count;
  }
  vec_destroy(roots);
  if (!final) alert_setMessageState(0, 6);
}
