// optdriver: the two entry points that bring a statement tree to its
// simplest form.  treeOptimize runs the normalisation pre-pass once and
// the optimiser's rules to a fixed point (nine passes at most), reports
// the pending warning, and settles constant branches and constant
// bit-field stores at the root; treeRewrite is the whole pipeline the
// whole-program pass applies to each tree: calls inside ":=" marked, member
// access and calls lowered, constants folded, then treeOptimize.
#include "cg_optim.h"

#include "alert.h"
#include "msgids.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

constexpr uint32_t MAX_PASSES = 9;

uint32_t walkOrder(CgNode *tree) { return tree->t_op == SEQ ? WALK_POST_LR : WALK_POST_RL; }

CgNode *markCompoundCalls(void *context, CgNode *node, bool conditional, bool control,
                          bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  if (node->t_op == OP_INITASSIGN && node->t_right != nullptr && node->t_right->t_op == CALL)
    node->t_right->t_flag |= NF_INCOMPASSIGN;
  return node;
}

// Step 5: a branch on a constant.
CgNode *constantBranch(CgNode *tree) {
  CgNode *c = tree->t_left;
  if (!(tree->t_flag & NF_QUIET) && !inLibraryCode())
    alert_msgOnce(msg::constant_conditional_branch);
  if (c->t_val == 0) {
    treeFree(tree->t_right);
    tree->t_left = tree->t_right = nullptr;
    nodeFree(tree);
    return c;
  }
  nodeFree(c);
  tree->t_op = OP_JUMP;
  tree->t_left = tree->t_right;
  tree->t_right = nullptr;
  cg_nodes.treeChanged = 1;
  return tree;
}

// Step 6: a constant stored into a bit-field sets or clears its bits.
void bitfieldStore(CgNode *tree) {
  CgNode *f = tree->t_left, *c = tree->t_right;
  if (f->t_bitfield == nullptr) return;
  uint32_t w = f->t_bitfield->s_bitwidth;
  uint32_t limit = longLongEnabled() ? 64 : 32;
  uint64_t ones = w < limit ? (1ull << w) - 1 : ~0ull;
  if (c->t_val == 0)
    tree->t_op = ASAND;
  else if (static_cast<uint64_t>(c->t_val) == ones)
    tree->t_op = ASOR;
}

}  // namespace

CgNode *treeOptimize(CgNode *tree) {
  if (cg_optim.nesting == 0) cg_optim.pendingWarning = 0;
  if (tree == nullptr) return tree;
  DB_ASSERT(tree->t_flag & NODEINUSE);
  ++cg_optim.nesting;
  const char *comment = tree->t_comment;
  tree = treeWalk(walkOrder(tree), nullptr, tree, normaliseNode, false, false, true);
  for (uint32_t pass = 0; pass < MAX_PASSES; ++pass) {
    nodeSetLocation(tree);
    cg_nodes.treeChanged = 0;
    tree = treeWalk(walkOrder(tree), nullptr, tree, treeOptimiser, false, false, true);
    if (!cg_nodes.treeChanged) break;
  }
  if (cg_optim.pendingWarning != 0 && !inLibraryCode())
    alert_msgOnce(static_cast<int>(cg_optim.pendingWarning));
  // A branch on a constant, also as the last statement of a sequence (a
  // condition (f(), 0) becomes f(); and a branch on the constant).
  CgNode **branch = &tree;
  while ((*branch)->t_op == SEQ && (*branch)->t_right != nullptr) branch = &(*branch)->t_right;
  if ((*branch)->t_op == CBRANCH && (*branch)->t_left != nullptr &&
      (*branch)->t_left->t_op == CONST)
    *branch = constantBranch(*branch);
  else if (tree->t_op == ASSIGN && tree->t_left != nullptr && tree->t_left->t_op == BITFIELD &&
           tree->t_right != nullptr && tree->t_right->t_op == CONST)
    bitfieldStore(tree);
  --cg_optim.nesting;
  tree->t_comment = comment;
  return tree;
}

CgNode *treeRewrite(CgNode *tree) {
  if (tree == nullptr) return nullptr;
  // A warning the folding walk records is reported by treeOptimize, which
  // must not clear it on entry.
  if (cg_optim.nesting == 0) cg_optim.pendingWarning = 0;
  ++cg_optim.nesting;
  const char *comment = tree->t_comment;
  tree = treeWalk(walkOrder(tree), nullptr, tree, markCompoundCalls, false, false, true);
  tree = treeWalk(walkOrder(tree), nullptr, tree, membVisitor, false, false, true);
  tree = treeFoldConstants(tree);
  if (tree->t_comment == nullptr) tree->t_comment = comment;
  tree = treeOptimize(tree);
  --cg_optim.nesting;
  return tree;
}
