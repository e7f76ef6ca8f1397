// blockopt: the block optimiser of one function.  It repeats, until the
// flow no longer changes: threading of jumps through the label and
// replacement maps, removal of branches to the block that follows anyway,
// bypassing of empty blocks, removal of blocks that cannot be reached, a
// data-flow analysis of the function's tracked variables (liveness and the
// constants they hold on entry and exit of each block), replacement of
// reads by the constants found, and merging of identical blocks.  Then it
// warns of variables read before they are set and removes stores whose
// value nobody reads.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "alert.h"
#include "matrix.h"
#include "msgids.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_block.h"
#include "cg_build.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_pass.h"
#include "cg_run.h"
#include "cg_split.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

// Per-function caps of the variable tracking: (variables x blocks) pairs.
constexpr uint32_t TRACK_PAIRS_MAX = 2000;

// The tree that changed under constant replacement.
constexpr uint32_t NF_REPLACED = 0x40;

CgBlock *blockAt(CgFuncRec *rec, uint32_t i) {
  return static_cast<CgBlock *>(vec_elementAt(rec->f_blocks, i));
}

std::vector<CgBlock *> blockList(CgFuncRec *rec) {
  std::vector<CgBlock *> list;
  for (uint32_t i = 0; i < vec_size(rec->f_blocks); ++i) list.push_back(blockAt(rec, i));
  return list;
}

void setBlockList(CgFuncRec *rec, const std::vector<CgBlock *> &list) {
  vec_removeAll(rec->f_blocks);
  for (CgBlock *b : list) vec_add(rec->f_blocks, b);
}

bool isControl(const CgNode *t) {
  return t->t_op == LABEL || t->t_op == OP_EXITLABEL || t->t_op == CBRANCH || t->t_op == OP_JUMP ||
         t->t_op == OP_JUMPEXIT || t->t_op == OP_SWITCH;
}

void addOrdered(std::vector<CgBlock *> &set, CgBlock *b) {
  auto it = std::lower_bound(set.begin(), set.end(), b, [](const CgBlock *x, const CgBlock *y) {
    return x->b_index < y->b_index;
  });
  if (it == set.end() || *it != b) set.insert(it, b);
}

// The labels a switch may go to: each case's and the default.
std::vector<int64_t> switchTargets(const CgNode *sw) {
  std::vector<int64_t> labels;
  const CgNode *x = sw->t_right;
  while (x != nullptr && x->t_op == COMMA) {
    const CgNode *c = x->t_left;
    if (c != nullptr && c->t_right != nullptr) labels.push_back(c->t_right->t_val);
    x = x->t_right;
  }
  if (x != nullptr && x->t_op == CONST) labels.push_back(x->t_val);
  return labels;
}

// ---------------------------------------------------------------------------
// Tracked variables

bool typeIs(CgType *t, uint32_t kind) {
  CgType *u = typeUnqual(t);
  return u != nullptr && u->t_item == kind;
}

bool isVolatile(const CgSymbol *s) {
  return s->s_type != nullptr && (typeQualBits(s->s_type) & QUAL_VOLATILE) != 0;
}

bool onlyUser(const CgSymbol *s, const CgSymbol *fn) {
  return s->s_usedby != nullptr && vec_size(s->s_usedby) == 1 &&
         vec_elementAt(s->s_usedby, 0) == fn;
}

// Whether the function may follow the variable's value from block to
// block: a parameter or auto, or an object only this function uses,
// that neither code outside the compiler's view nor the hardware may
// change.  Statics of a reentrant function are left alone: a nested
// activation may change them behind the caller's back.
bool trackable(const CgSymbol *s, const CgSymbol *fn) {
  if (s == nullptr || s->s_type == nullptr) return false;
  if (typeIs(s->s_type, T_FTN) || typeIs(s->s_type, T_ARRAY)) return false;
  if (s->s_track & TR_OUTSIDE) return false;
  if (s->s_flags & (ABSADDR | SF_EXTERN | DYNABSADDR)) return false;
  if (isVolatile(s)) return false;
  // The result travels to the callers in its symbol, or in the function's
  // parameter area; the area symbols stand for the whole frame.
  if (s->s_retval == s) return false;
  if (s == fn->s_parea || s == fn->s_aarea) return false;
  switch (s->s_storage) {
    case ST_PARAM:
    case ST_AUTO:
      return symOwnerFunc(const_cast<CgSymbol *>(s)) == fn;
    case ST_GLOBAL:
    case ST_STATIC:
      return !(fn->s_track & TR_REENTRANT) && onlyUser(s, fn);
    default:
      return false;
  }
}

// The symbols a dereferenced pointer may reach.
std::vector<CgSymbol *> derefTargets(const CgNode *star) {
  const CgNode *p = star->t_left;
  if (p == nullptr) return {};
  if (p->t_op == OP_ADDROF && p->t_left != nullptr && p->t_left->t_op == ID)
    return {p->t_left->t_sym};
  return pointTargetSymbols(p->t_point);
}

// Removed blocks stay until the function is optimised again: the label and
// replacement maps of the function's output may still lead through them
// to the blocks that replace them.
struct RemovedBlocks {
  std::unordered_map<CgFuncRec *, std::vector<CgBlock *>> byFunction;
  // The blocks still kept when the program ends.  Their trees stay with the
  // node store, which outlives this table.
  ~RemovedBlocks() {
    for (auto &entry : byFunction)
      for (CgBlock *b : entry.second) delete b;
  }
};
RemovedBlocks removedBlocks;

void freeBlock(CgBlock *b) {
  for (CgNode *t : b->b_trees) treeFree(t);
  delete b;
}

// The module's state for the function being optimised.
struct BlockOpt {
  CgSymbol *fn = nullptr;
  CgFuncRec *rec = nullptr;
  std::vector<CgSymbol *> tracked;
  std::unordered_map<uint32_t, uint32_t> trackedIndex;  // serial to list index
  std::vector<CgBlock *> *removed = nullptr;            // the function's removed blocks
  CgBlock *cur = nullptr;                               // block being recorded
  uint32_t curTree = 0;                                 // index of the tree being walked
};

void noteTracked(BlockOpt &st, CgSymbol *s) {
  if (!trackable(s, st.fn) || st.trackedIndex.count(s->s_serial)) return;
  st.trackedIndex.emplace(s->s_serial, static_cast<uint32_t>(st.tracked.size()));
  st.tracked.push_back(s);
}

// Gathers the tracked variables from the trees, in order of first reference.
void findTracked(BlockOpt &st, CgNode *t) {
  if (t == nullptr) return;
  if (t->t_op == ID) noteTracked(st, t->t_sym);
  if (t->t_op == STAR)
    for (CgSymbol *s : derefTargets(t)) noteTracked(st, s);
  if (t->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(t->t_list); ++i)
      findTracked(st, static_cast<CgNode *>(vec_elementAt(t->t_list, i)));
  if (opIsLeaf(t->t_op)) return;
  findTracked(st, t->t_right);
  findTracked(st, t->t_left);
}

CgBlockVar *varOf(CgBlock *b, const CgSymbol *s) {
  if (s == nullptr) return nullptr;
  auto it = b->b_varmap.find(s->s_serial);
  if (it == b->b_varmap.end()) return nullptr;
  CgBlockVar *v = &b->b_vars[it->second];
  return v->v_skip & V_SKIP ? nullptr : v;
}

void makeRecords(BlockOpt &st) {
  for (CgBlock *b : blockList(st.rec)) {
    b->b_vars.clear();
    b->b_varmap.clear();
    for (CgSymbol *s : st.tracked) {
      CgBlockVar v{};
      v.v_sym = s;
      v.v_kind = s->s_storage == ST_PARAM ? ST_AUTO : s->s_storage;
      b->b_varmap.emplace(s->s_serial, static_cast<uint32_t>(b->b_vars.size()));
      b->b_vars.push_back(v);
    }
  }
}

// ---------------------------------------------------------------------------
// Reference recording

void noteRef(BlockOpt &st, CgSymbol *s) {
  CgBlockVar *v = varOf(st.cur, s);
  if (v == nullptr) return;
  ++v->v_count;
  if (v->v_first == NO_TREE) v->v_first = st.curTree;
  v->v_last = st.curTree;
  v->v_flags |= V_USED;
}

bool isCompound(const CgNode *t) { return t->t_op != ASSIGN; }

// One set of the variable by the assignment tree; `partial` when the set
// may change only part of it.
void blockNoteSet(BlockOpt &st, CgSymbol *s, CgNode *tree, bool partial) {
  CgBlockVar *v = varOf(st.cur, s);
  if (v == nullptr) return;
  ++v->v_count;
  if (v->v_first == NO_TREE) {
    v->v_first = st.curTree;
    if (!partial && tree->t_op == ASSIGN) v->v_flags |= V_KILLED;
  }
  v->v_last = st.curTree;
  v->v_lastset = st.curTree;
  bool whole = !partial && nodeSize(tree) == typeSize(s->s_type);
  if (whole) {
    if (!(v->v_flags & V_FULLSET)) {
      v->v_firstset = st.curTree;
      v->v_flags |= V_FULLSET;
    }
    if (isCompound(tree)) {
      v->v_out &= ~V_OUTCONST;
      v->v_flags |= V_USED;
    } else if (tree->t_left->t_op == ID && tree->t_right != nullptr &&
               tree->t_right->t_op == CONST && !typeIs(s->s_type, T_STRUCT)) {
      v->v_out |= V_OUTCONST;
      v->v_val = constValue(tree->t_right);
    } else {
      v->v_out &= ~V_OUTCONST;
    }
    return;
  }
  if (!(v->v_flags & V_PARTSET)) {
    v->v_firstset = st.curTree;
    v->v_flags = (v->v_flags & ~V_FULLSET) | V_PARTSET;
  }
  v->v_out &= ~V_OUTCONST;
  if (isCompound(tree)) v->v_flags |= V_USED;
}

void noteRefs(BlockOpt &st, CgNode *t);

// The target of an assignment: the variables it sets.  The pointer
// expression of a target reached through a pointer is itself read.
void noteTarget(BlockOpt &st, CgNode *target, CgNode *tree) {
  if (target == nullptr) return;
  if (target->t_op == ID) {
    blockNoteSet(st, target->t_sym, tree, false);
    return;
  }
  bool bitfield = target->t_op == BITFIELD;
  CgNode *t = bitfield ? target->t_left : target;
  if (t == nullptr) return;
  if (t->t_op == ID) {
    blockNoteSet(st, t->t_sym, tree, bitfield && tree->t_op == ASSIGN);
    return;
  }
  if (t->t_op != STAR) {
    noteRefs(st, t);
    return;
  }
  std::vector<CgSymbol *> targets = derefTargets(t);
  bool viaAddress = t->t_left != nullptr && t->t_left->t_op == OP_ADDROF;
  for (CgSymbol *s : targets)
    blockNoteSet(st, s, tree, targets.size() > 1 || (bitfield && tree->t_op == ASSIGN));
  if (!viaAddress) noteRefs(st, t->t_left);
}

// Right operand first, then the node, then the left operand.
void noteRefs(BlockOpt &st, CgNode *t) {
  if (t == nullptr) return;
  if (t->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(t->t_list); ++i)
      noteRefs(st, static_cast<CgNode *>(vec_elementAt(t->t_list, i)));
  if (!opIsLeaf(t->t_op)) noteRefs(st, t->t_right);
  if (t->t_op == ID) {
    noteRef(st, t->t_sym);
    return;
  }
  if (opIsAssign(t->t_op)) {
    noteTarget(st, t->t_left, t);
    return;
  }
  if (t->t_op == STAR)
    for (CgSymbol *s : derefTargets(t)) noteRef(st, s);
  if (!opIsLeaf(t->t_op)) noteRefs(st, t->t_left);
}

// ---------------------------------------------------------------------------
// The flow steps

struct Flow {
  BlockOpt &st;
  bool changed = false;
};

CgBlock *labelBlock(CgFuncRec *rec, int64_t label) {
  return static_cast<CgBlock *>(matrix_get(rec->f_labels, static_cast<uint64_t>(label)));
}

CgBlock *resolve(CgFuncRec *rec, int64_t label) {
  CgBlock *b = labelBlock(rec, label);
  while (b != nullptr) {
    CgBlock *r =
        static_cast<CgBlock *>(matrix_get(rec->f_replaced, reinterpret_cast<uintptr_t>(b)));
    if (r == nullptr) break;
    b = r;
  }
  DB_ASSERT(b == NULL || !(b->b_flags & B_REMOVED));
  return b != nullptr && (b->b_flags & B_REMOVED) ? nullptr : b;
}

// Lowers the condition of a removed branch into the statements its side
// effects need; false (and nothing appended) when that would need control
// flow of its own or leave a bare read (of a volatile object), which the
// branch itself performs as well.
bool keepConditionEffects(CgBlock *b, CgNode *branch) {
  CgNode *cond = treeCopy(branch->t_left);
  cond->t_comment = branch->t_comment;
  vector *list = vec_new();
  treeLowerStmt(cond, list);
  bool plain = true;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgNode *t = static_cast<CgNode *>(vec_elementAt(list, i));
    if (isControl(t) || (t->t_op != EMPTY && !(dopetab[t->t_op] & DOP_EFFECT))) plain = false;
  }
  if (plain) {
    for (uint32_t i = 0; i < vec_size(list); ++i) {
      CgNode *t = static_cast<CgNode *>(vec_elementAt(list, i));
      if (t->t_op != EMPTY)
        b->b_trees.push_back(t);
      else
        treeFree(t);
    }
  } else {
    for (uint32_t i = 0; i < vec_size(list); ++i)
      treeFree(static_cast<CgNode *>(vec_elementAt(list, i)));
  }
  vec_destroy(list);
  return plain;
}

// Step 1: successors through the maps, branches to the next block.
void linkArcs(Flow &f, std::vector<std::pair<CgBlock *, CgBlock *>> &arcs) {
  CgFuncRec *rec = f.st.rec;
  for (CgBlock *b : blockList(rec)) {
    b->b_succ.clear();
    b->b_pred.clear();
  }
  for (CgBlock *b : blockList(rec)) {
    if (b->b_next != nullptr) {
      CgBlock *r = resolve(rec, b->b_next->b_label);
      if (r != nullptr && r != b->b_next) {
        b->b_next = r;
        f.changed = true;
      }
      arcs.emplace_back(b, b->b_next);
    }
    if (b->b_trees.empty()) continue;
    CgNode *last = b->b_trees.back();
    if (last->t_op == CBRANCH && last->t_right != nullptr) {
      CgBlock *target = resolve(rec, last->t_right->t_val);
      DB_ASSERT(target != NULL);
      if (target == nullptr) continue;
      if (target == b->b_next) {
        b->b_trees.pop_back();
        if (keepConditionEffects(b, last)) {
          treeFree(last);
          f.changed = true;
          continue;
        }
        b->b_trees.push_back(last);
      }
      arcs.emplace_back(b, target);
    } else if (last->t_op == OP_SWITCH) {
      for (int64_t label : switchTargets(last))
        if (CgBlock *t = resolve(rec, label)) arcs.emplace_back(b, t);
    }
  }
}

// Whether following b_next through empty blocks from `from` comes back to
// `b` (such a ring of empty blocks is an endless loop and stays as it is).
bool emptyRingBack(CgFuncRec *rec, CgBlock *from, CgBlock *b) {
  uint32_t n = vec_size(rec->f_blocks);
  CgBlock *x = from;
  for (uint32_t steps = 0; x != nullptr && x->b_trees.empty() && steps <= n; ++steps) {
    if (x->b_next == nullptr) return false;
    CgBlock *next = resolve(rec, x->b_next->b_label);
    if (next == b) return true;
    x = next;
  }
  return false;
}

// Step 2: an empty block's label leads to the block it passes control to.
void bypassEmpty(Flow &f) {
  CgFuncRec *rec = f.st.rec;
  std::vector<CgBlock *> list = blockList(rec);
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    CgBlock *b = list[i];
    if (!b->b_trees.empty() || b->b_next == nullptr) continue;
    CgBlock *target = resolve(rec, b->b_next->b_label);
    if (target == nullptr || target == b || emptyRingBack(rec, target, b)) continue;
    if (labelBlock(rec, b->b_label) != target) {
      matrix_set(rec->f_labels, target, static_cast<uint64_t>(b->b_label));
      f.changed = true;
    }
  }
}

// Whether no path back from the block reaches the function's entry.
bool blockUnreachable(CgBlock *b, uint32_t depth, CgBlock *start, CgBlock *first,
                      std::unordered_set<CgBlock *> &visited) {
  for (CgBlock *p : b->b_pred) {
    if (p == b) continue;
    if (p->b_index < start->b_index || p == first) return false;
    if (!p->b_pred.empty() && !(p->b_flags & (B_VISITING | B_REMOVED)) && p != start &&
        !visited.count(p)) {
      b->b_flags |= B_VISITING;
      bool unreachable = blockUnreachable(p, depth + 1, start, first, visited);
      b->b_flags &= ~B_VISITING;
      if (!unreachable) return false;
    }
  }
  visited.insert(b);
  return true;
}

// Step 4: blocks that cannot be reached go.
void removeUnreachable(Flow &f) {
  CgFuncRec *rec = f.st.rec;
  std::vector<CgBlock *> list = blockList(rec);
  if (list.empty()) return;
  CgBlock *first = list[0];
  bool removed = false;
  for (size_t i = 1; i < list.size(); ++i) {
    CgBlock *b = list[i];
    if (b->b_flags & B_SKIP) continue;
    std::unordered_set<CgBlock *> visited;
    if (b->b_pred.empty() || (b->b_flags & (B_VISITING | B_REMOVED)) ||
        blockUnreachable(b, 0, b, first, visited)) {
      b->b_flags |= B_REMOVED;
      removed = true;
    }
  }
  if (!removed) return;
  std::vector<CgBlock *> kept;
  for (CgBlock *b : list) {
    if (b->b_flags & B_REMOVED)
      f.st.removed->push_back(b);
    else
      kept.push_back(b);
  }
  setBlockList(rec, kept);
  f.changed = true;
}

// ---------------------------------------------------------------------------
// Data flow

void resetRecords(BlockOpt &st) {
  std::vector<CgBlock *> list = blockList(st.rec);
  size_t nblocks = list.size(), nvars = st.tracked.size();
  bool capped = nblocks * nvars > TRACK_PAIRS_MAX;
  for (CgBlock *b : list) {
    b->b_flags = 0;
    if (capped) {
      if (nblocks >= TRACK_PAIRS_MAX) {
        b->b_flags |= B_SKIP;
      } else {
        size_t keep = TRACK_PAIRS_MAX / nblocks;
        for (size_t k = keep; k < b->b_vars.size(); ++k) b->b_vars[k].v_skip |= V_SKIP;
      }
    }
    for (CgBlockVar &v : b->b_vars) {
      if (v.v_skip & V_SKIP) continue;
      v.v_count = 0;
      v.v_first = v.v_last = v.v_firstset = v.v_lastset = NO_TREE;
      v.v_flags = 0;
      v.v_out = v.v_kind == ST_AUTO ? uint32_t{V_DEADOUT} : 0u;
    }
  }
}

void recordRefs(BlockOpt &st) {
  for (CgBlock *b : blockList(st.rec)) {
    if (b->b_flags & B_SKIP) continue;
    st.cur = b;
    for (uint32_t k = 0; k < b->b_trees.size(); ++k) {
      st.curTree = k;
      noteRefs(st, b->b_trees[k]);
    }
  }
  st.cur = nullptr;
}

// One sweep of the liveness and constant propagation; whether it changed
// anything.
bool dataFlowSweep(BlockOpt &st) {
  bool changed = false;
  for (CgBlock *b : blockList(st.rec)) {
    if (b->b_flags & B_SKIP) continue;
    for (uint32_t k = 0; k < b->b_vars.size(); ++k) {
      CgBlockVar &v = b->b_vars[k];
      if (v.v_skip & V_SKIP) continue;
      if (!(v.v_flags & (V_USED | V_KILLED)) && (v.v_out & V_DEADOUT)) {
        v.v_flags |= V_KILLED;
        changed = true;
      }
      if ((v.v_flags & V_INCONST) && !(v.v_flags & (V_FULLSET | V_PARTSET)) &&
          !(v.v_out & V_OUTCONST)) {
        v.v_out |= V_OUTCONST;
        v.v_val = v.v_in;
        changed = true;
      }
      v.v_flags |= V_FIRSTPRED;
      for (CgBlock *p : b->b_pred) {
        if (p->b_flags & B_SKIP) continue;
        CgBlockVar &pv = p->b_vars[k];
        if (pv.v_skip & V_SKIP) continue;
        if ((pv.v_out & V_DEADOUT) && !(v.v_flags & V_KILLED)) {
          pv.v_out &= ~V_DEADOUT;
          if (!(pv.v_flags & V_FULLSET)) pv.v_flags &= ~V_KILLED;
          changed = true;
        }
        if (p == b && !(v.v_flags & V_FULLSET)) continue;
        if (v.v_flags & V_FIRSTPRED) {
          v.v_flags &= ~V_FIRSTPRED;
          if (pv.v_out & V_OUTCONST) {
            if (!(v.v_flags & V_INCONST)) {
              v.v_flags |= V_AGREE;
              v.v_in = pv.v_val;
            }
          } else {
            v.v_flags &= ~V_AGREE;
          }
        } else if (!(pv.v_out & V_OUTCONST) || pv.v_val != v.v_in) {
          v.v_flags &= ~V_AGREE;
        }
      }
      // The entry block is entered from outside the function too: its
      // variables hold no constant there.
      if (b == blockAt(st.rec, 0)) v.v_flags &= ~V_AGREE;
      if (v.v_flags & V_AGREE) {
        v.v_flags &= ~V_AGREE;
        if (!(v.v_flags & V_INCONST)) {
          v.v_flags |= V_INCONST;
          changed = true;
        }
      }
      v.v_flags &= ~V_FIRSTPRED;
    }
  }
  return changed;
}

// Whether a statement that the constant replacement changed is still
// covered by the rules in the form the blocks' reoptimisation gives it.
bool coveredOptimised(const CgNode *tree) {
  CgNode *opt = treeRewrite(treeOptimize(treeCopy(const_cast<CgNode *>(tree))));
  if (opt == nullptr) return true;
  bool covered = opt->t_op == ID || opt->t_op == CONST || opt->t_op == FCONST ||
                 opt->t_op == OP_JUMP || coveredStatement(opt);
  treeFree(opt);
  return covered;
}

// Replaces the variable in trees [from, to) of the block; whether any
// changed.  A tree that the rules covered before and that the constant
// would leave uncovered (a value split out of it folded back in) keeps
// reading the variable: *kept receives the index of the last such tree,
// or NO_TREE.
bool replaceRange(BlockOpt &st, CgBlock *b, CgSymbol *s, int64_t value, uint32_t from, uint32_t to,
                  uint32_t *kept) {
  bool any = false;
  *kept = NO_TREE;
  mach_initRegSets();
  for (uint32_t k = from; k < to && k < b->b_trees.size(); ++k) {
    CgNode *&tree = b->b_trees[k];
    CgNode *before = treeCopy(tree);
    if (!repltree(st.fn, tree, s, value)) {
      treeFree(before);
      continue;
    }
    // (the flag keeps the optimiser quiet about what the constant folds)
    tree->t_flag |= NF_REPLACED;
    if (!coveredOptimised(tree) && coveredOptimised(before)) {
      treeFree(tree);
      tree = before;
      *kept = k;
      continue;
    }
    treeFree(before);
    any = true;
  }
  return any;
}

bool constReplace(BlockOpt &st) {
  bool changed = false;
  for (CgBlock *b : blockList(st.rec)) {
    if ((b->b_flags & B_SKIP) || b->b_trees.empty()) continue;
    for (CgBlockVar &v : b->b_vars) {
      if ((v.v_skip & V_SKIP) || (v.v_sym->s_track & T_ADDR)) continue;
      if ((v.v_out & V_OUTCONST) && (v.v_flags & V_FULLSET) && !(v.v_flags & V_PARTSET) &&
          v.v_last != NO_TREE && v.v_lastset != NO_TREE && v.v_last > v.v_lastset) {
        uint32_t kept = NO_TREE;
        changed |= replaceRange(st, b, v.v_sym, v.v_val, v.v_lastset + 1, v.v_last + 1, &kept);
        v.v_last = kept != NO_TREE ? kept : v.v_lastset;
      }
      if ((v.v_flags & V_INCONST) && (v.v_flags & V_USED) && !(v.v_flags & V_KILLED) &&
          v.v_first != NO_TREE) {
        uint32_t end = v.v_firstset;
        if (end == NO_TREE) end = v.v_firstset = static_cast<uint32_t>(b->b_trees.size());
        uint32_t kept = NO_TREE;
        changed |= replaceRange(st, b, v.v_sym, v.v_in, v.v_first, end, &kept);
      }
    }
  }
  return changed;
}

bool sameTrees(const CgBlock *a, const CgBlock *b) {
  if (a->b_trees.size() != b->b_trees.size() || a->b_next != b->b_next) return false;
  for (size_t k = 0; k < a->b_trees.size(); ++k)
    if (!treeEqual(a->b_trees[k], b->b_trees[k])) return false;
  return true;
}

// Step 11: a later block with the same trees and successor as an earlier
// one is replaced by the earlier one.
void mergeIdentical(BlockOpt &st) {
  std::vector<CgBlock *> list = blockList(st.rec);
  if (list.size() < 3) return;
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      CgBlock *a = list[i], *b = list[j];
      if (matrix_get(st.rec->f_replaced, reinterpret_cast<uintptr_t>(b)) != nullptr) continue;
      if (matrix_get(st.rec->f_replaced, reinterpret_cast<uintptr_t>(a)) != nullptr) continue;
      if (sameTrees(a, b)) matrix_set(st.rec->f_replaced, a, reinterpret_cast<uintptr_t>(b));
    }
}

// One statement of a block simplified again: a statement the constants
// reduced to a bare value (x += 0 became x) does nothing and goes, as such
// statements of the source do; a jump that a branch on a constant became
// gives the block its successor.
void keepReoptimised(BlockOpt &st, CgBlock *b, std::vector<CgNode *> &kept, CgNode *r) {
  if (r->t_op == ID || r->t_op == CONST || r->t_op == FCONST || r->t_op == EMPTY) {
    treeFree(r);
    return;
  }
  if (r->t_op == OP_JUMP && r->t_left != nullptr) {
    if (CgBlock *target = resolve(st.rec, r->t_left->t_val)) {
      b->b_next = target;
      if (b->b_jumpComment == nullptr) b->b_jumpComment = r->t_comment;
      treeFree(r);
      return;
    }
  }
  kept.push_back(r);
}

// Step 12: the trees of every block simplified again after a change.  A
// statement whose folding left effects before a jump or a branch is cut
// in two, so that the control tree stays the block's last.
void reoptimise(BlockOpt &st) {
  std::vector<CgNode *> parts;
  for (CgBlock *b : blockList(st.rec)) {
    if ((b->b_flags & B_SKIP) || b->b_trees.empty()) continue;
    std::vector<CgNode *> kept;
    for (CgNode *t : b->b_trees) {
      nodeSetLocation(t);
      CgNode *r = treeRewrite(treeOptimize(t));
      if (r == nullptr) continue;
      parts.clear();
      blockSplitStatement(r, parts);
      for (CgNode *part : parts) keepReoptimised(st, b, kept, part);
    }
    b->b_trees = std::move(kept);
  }
}

// ---------------------------------------------------------------------------
// After the loop

void warnUseBeforeSet(BlockOpt &st) {
  for (CgBlock *b : blockList(st.rec))
    for (CgBlockVar &v : b->b_vars) {
      if (v.v_skip & V_SKIP) continue;
      if ((v.v_flags & V_USED) && (v.v_flags & V_KILLED) &&
          !(v.v_flags & (V_FULLSET | V_PARTSET)) && v.v_first != NO_TREE &&
          v.v_first < b->b_trees.size()) {
        nodeSetLocation(b->b_trees[v.v_first]);
        alert_msgOnce(msg::variable_possibly_used_before_being_assigned, symName(v.v_sym));
      }
      if (v.v_last != NO_TREE && !b->b_trees.empty() && v.v_last >= b->b_trees.size())
        v.v_last = static_cast<uint32_t>(b->b_trees.size() - 1);
    }
}

// A plain assignment whose value nobody reads keeps only the side effects
// of its value.  A variable whose address is taken may be read through a
// pointer this function does not see, so its stores stay.
void removeDeadStores(BlockOpt &st) {
  for (CgBlock *b : blockList(st.rec)) {
    if (b->b_flags & B_SKIP) continue;
    for (CgBlockVar &v : b->b_vars) {
      if (v.v_skip & V_SKIP) continue;
      if (!(v.v_flags & V_FULLSET) || !(v.v_flags & V_KILLED) || !(v.v_out & V_DEADOUT) ||
          v.v_count != 1 || (v.v_sym->s_track & T_ADDR))
        continue;
      if (v.v_firstset >= b->b_trees.size()) continue;
      CgNode *t = b->b_trees[v.v_firstset];
      if (t->t_op != ASSIGN || t->t_left == nullptr || t->t_left->t_op != ID ||
          t->t_left->t_sym != v.v_sym)
        continue;
      DB_ASSERT(v.v_firstset == v.v_first);
      uint32_t at = v.v_firstset;
      CgNode *value = t->t_right;
      t->t_right = nullptr;
      if (value != nullptr && t->t_comment != nullptr && value->t_comment == nullptr)
        value->t_comment = t->t_comment;
      vector *list = vec_new();
      if (value != nullptr) treeLowerStmt(value, list);
      std::vector<CgNode *> effects;
      for (uint32_t i = 0; i < vec_size(list); ++i) {
        CgNode *e = static_cast<CgNode *>(vec_elementAt(list, i));
        if (e->t_op == EMPTY)
          treeFree(e);
        else
          effects.push_back(e);
      }
      vec_destroy(list);
      treeFree(t);
      b->b_trees.erase(b->b_trees.begin() + at);
      b->b_trees.insert(b->b_trees.begin() + at, effects.begin(), effects.end());
      v.v_count = 0;
      // The tree indexes of the block's other records moved.
      int64_t shift = static_cast<int64_t>(effects.size()) - 1;
      if (shift != 0)
        for (CgBlockVar &o : b->b_vars)
          for (uint32_t *ix : {&o.v_first, &o.v_last, &o.v_firstset, &o.v_lastset})
            if (*ix != NO_TREE && *ix > at) *ix = static_cast<uint32_t>(*ix + shift);
    }
  }
}

// The block structure splits conditions apart and the constants fold
// values into the trees: a tree that no rule covers in its final form is
// split again, into parts the rules cover.
void splitUncovered(BlockOpt &st) {
  mach_initRegSets();
  std::vector<CgNode *> parts;
  for (CgBlock *b : blockList(st.rec)) {
    if (b->b_flags & B_SKIP) continue;
    std::vector<CgNode *> trees;
    for (CgNode *t : b->b_trees) {
      if (t->t_op == OP_JUMP || coveredStatement(t)) {
        trees.push_back(t);
        continue;
      }
      splitStatement(st.fn, t, parts, true);
      trees.insert(trees.end(), parts.begin(), parts.end());
    }
    b->b_trees = std::move(trees);
  }
}

bool mintvgFunction(CgSymbol *fn) { return symIsMintvg(fn) || (cg_run.mintvg & 2) != 0; }

// ---------------------------------------------------------------------------
// repltree

CgOp compoundBase(CgOp op) {
  const char *token = PcodeTokenTable[op];
  if (token == nullptr || token[0] != '=' || token[1] == '\0') return OP_NONE;
  return opFromToken(token + 1);
}

bool isCompoundAssign(CgOp op) {
  static const char *const tokens[] = {"=%", "=&",  "=*",  "=+", "=-",
                                       "=/", "=<<", "=>>", "=^", "=|"};
  for (const char *t : tokens)
    if (opFromToken(t) == op) return true;
  return false;
}

CgNode *constFor(CgNode *id, int64_t value) {
  CgNode *c = nodeNewConst(value);
  constCast(id, c, 0);
  c->t_line = id->t_line;
  c->t_file = id->t_file;
  return c;
}

struct Repl {
  CgSymbol *var;
  int64_t value;
  bool changed;
};

bool isVarId(const CgNode *n, const CgSymbol *var) {
  return n != nullptr && n->t_op == ID && n->t_sym == var;
}

void replWalk(Repl &r, CgNode *t) {
  if (t == nullptr || t->t_op == OP_ADDROF || opIsLeaf(t->t_op)) return;
  if (t->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(t->t_list); ++i) {
      CgNode *sub = static_cast<CgNode *>(vec_elementAt(t->t_list, i));
      if (isVarId(sub, r.var)) {
        vec_setAt(t->t_list, constFor(sub, r.value), i);
        nodeFree(sub);
        r.changed = true;
      } else {
        replWalk(r, sub);
      }
    }
  bool assign =
      (dopetab[t->t_op] & (DOP_EFFECT | DOP_CONTROL)) == DOP_EFFECT && opIsBinary(t->t_op);
  if (assign && isCompoundAssign(t->t_op) && isVarId(t->t_left, r.var)) {
    CgOp base = compoundBase(t->t_op);
    CgNode *c = constFor(t->t_left, r.value);
    CgNode *value = buildtree(base, c, t->t_right);
    CgType *vt = t->t_left->t_type;
    if (value != nullptr && vt != nullptr && value->t_type != vt) value = convNode(value, vt);
    t->t_op = ASSIGN;
    t->t_right = value;
    t->t_flag |= NF_REPLACED;
    r.changed = true;
    replWalk(r, t->t_right);
    return;
  }
  bool call = t->t_op == CALL || t->t_op == CALLZAP;
  if (opIsBinary(t->t_op)) {
    if (isVarId(t->t_right, r.var)) {
      CgNode *old = t->t_right;
      t->t_right = constFor(old, r.value);
      nodeFree(old);
      r.changed = true;
    } else {
      replWalk(r, t->t_right);
    }
  }
  if (assign || call) return;
  if (isVarId(t->t_left, r.var)) {
    CgNode *old = t->t_left;
    t->t_left = constFor(old, r.value);
    nodeFree(old);
    t->t_flag |= NF_REPLACED;
    r.changed = true;
  } else {
    replWalk(r, t->t_left);
  }
}

}  // namespace

bool repltree(CgSymbol *fn, CgNode *tree, CgSymbol *var, int64_t value) {
  (void)fn;
  Repl r{var, value, false};
  replWalk(r, tree);
  return r.changed;
}

CgBlock *blockResolve(CgSymbol *fn, int64_t label) {
  if (fn == nullptr || fn->s_funcrec == nullptr) return nullptr;
  return resolve(fn->s_funcrec, label);
}

void blockRetarget(CgSymbol *fn) {
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr) return;
  for (CgBlock *b : blockList(rec)) {
    if (b->b_trees.empty()) continue;
    CgNode *last = b->b_trees.back();
    if (last->t_op == CBRANCH && last->t_right != nullptr) {
      if (CgBlock *t = resolve(rec, last->t_right->t_val)) last->t_right->t_val = t->b_label;
    } else if (last->t_op == OP_SWITCH) {
      CgNode *x = last->t_right;
      while (x != nullptr && x->t_op == COMMA) {
        CgNode *c = x->t_left;
        if (c != nullptr && c->t_right != nullptr)
          if (CgBlock *t = resolve(rec, c->t_right->t_val)) c->t_right->t_val = t->b_label;
        x = x->t_right;
      }
      if (x != nullptr && x->t_op == CONST)
        if (CgBlock *t = resolve(rec, x->t_val)) x->t_val = t->b_label;
    }
  }
}

void blockOptimise(CgSymbol *fn) {
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr || vec_size(rec->f_blocks) == 0) return;
  BlockOpt st;
  st.fn = fn;
  st.rec = rec;
  std::vector<CgBlock *> &removed = removedBlocks.byFunction[rec];
  for (CgBlock *b : removed) freeBlock(b);
  removed.clear();
  st.removed = &removed;
  matrix_removeAll(rec->f_labels);
  matrix_removeAll(rec->f_replaced);
  bool inlineAsm = false;
  for (CgBlock *b : blockList(rec)) {
    matrix_set(rec->f_labels, b, static_cast<uint64_t>(b->b_label));
    for (CgNode *t : b->b_trees) {
      findTracked(st, t);
      if (t->t_op == OP_ASM) inlineAsm = true;
    }
  }
  // Inline assembly may read or change any variable of the function
  // behind the trees' back (by its global or its frame name): such a
  // function tracks none, and only its flow is cleaned up.
  if (inlineAsm) {
    st.tracked.clear();
    st.trackedIndex.clear();
  }
  vec_removeAll(rec->f_tracked);
  for (CgSymbol *s : st.tracked) vec_add(rec->f_tracked, s);
  makeRecords(st);
  bool mintvg = mintvgFunction(fn);
  for (;;) {
    Flow f{st};
    std::vector<std::pair<CgBlock *, CgBlock *>> arcs;
    linkArcs(f, arcs);
    bypassEmpty(f);
    for (auto &[from, to] : arcs) {
      addOrdered(from->b_succ, to);
      addOrdered(to->b_pred, from);
    }
    removeUnreachable(f);
    if (mintvg) {
      if (f.changed) continue;
      break;
    }
    for (CgSymbol *s : st.tracked)
      if (s->s_track & TR_INREG) s->s_track &= ~(TR_INREG | TR_REGCURRENT);
    resetRecords(st);
    recordRefs(st);
    while (dataFlowSweep(st)) {}
    bool replaced = constReplace(st);
    mergeIdentical(st);
    if (!f.changed && !replaced) break;
    reoptimise(st);
  }
  if (!mintvg) {
    warnUseBeforeSet(st);
    removeDeadStores(st);
  }
  splitUncovered(st);
  // No back end of this system offers a register to keep a variable in
  // across blocks: only the parameters that arrive in registers stay on
  // the tracked list.
  vec_removeAll(rec->f_tracked);
  for (CgSymbol *s : st.tracked)
    if (s->s_storage == ST_PARAM && s->s_passreg != 0) vec_add(rec->f_tracked, s);
}

void blockExitState(const CgBlock *b, uint64_t known, uint64_t values, uint64_t *exitKnown,
                    uint64_t *exitValues) {
  uint64_t kept = known & b->b_keep;
  *exitKnown = kept | b->b_modKnown;
  uint64_t fromBlock = b->b_modKnown & ~kept;
  *exitValues = (values & ~fromBlock) | (b->b_valueWord & fromBlock);
}
