// condval: truth values ("&&", "||") and conditional values ("?") used as
// values, for which the code selector has no rules, turned into
// statements that assign them with branches and labels; the value is
// replaced by the object assigned (the assignment's own target, or a
// temporary of the function).
#include "cg_optim.h"

#include "alert.h"
#include "msgids.h"
#include "vector.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_node.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"

namespace {

CgNode *labelConst(uint32_t number) { return nodeNewConst(number); }

// Checks that a type is unqualified, as the classes of the code selector
// need (typeArith reports a qualified one).
void checkUnqualified(CgNode *n) {
  if (n != nullptr && n->t_type != nullptr) typeArith(n->t_type);
}

CgNode *lowerCallback(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)conditional;
  (void)control;
  (void)valueUsed;
  return reg_lowerToTemps(static_cast<vector *>(context), node);
}

// An operand with its truth and conditional values lowered, the
// return-value-store flag passed down.
CgNode *lowerOperand(vector *list, CgNode *tree, uint32_t retStore) {
  if (tree == nullptr) return tree;
  tree->t_flag |= retStore;
  uint32_t order = tree->t_op == SEQ ? WALK_PRE_LR : WALK_PRE_RL;
  return treeWalk(order, list, tree, lowerCallback, false, retStore != 0, true);
}

struct AreaSearch {
  CgSymbol *sym;
};

bool mentions(CgNode *tree, CgSymbol *sym) {
  AreaSearch s{sym};
  return treeFind(tree, &s, [](CgNode *n, void *c) {
           return nodeIsAreaPart(n, static_cast<AreaSearch *>(c)->sym);
         }) != nullptr;
}

// Whether A calls a function that is not reentrant: A itself, the trees of
// its argument lists and its right operands, down its left operands.
bool callsNonReentrant(CgNode *a) {
  for (CgNode *n = a; n != nullptr; n = opIsLeaf(n->t_op) ? nullptr : n->t_left) {
    if (nodeIsNonReentrantCall(n)) return true;
    if (n->t_list != nullptr)
      for (uint32_t i = 0; i < vec_size(n->t_list); ++i)
        if (callsNonReentrant(static_cast<CgNode *>(vec_elementAt(n->t_list, i)))) return true;
    if (opIsBinary(n->t_op) && callsNonReentrant(n->t_right)) return true;
  }
  return false;
}

// The statement target op value, or the return of the value.
CgNode *store(uint32_t op, CgNode *target, CgNode *value) {
  if (op == FORCE) return buildtree(FORCE, value, nullptr);
  return buildtree(op, treeCopy(target), value);
}

// The conditional form: target op (C ? A : B) as branches and stores.
CgNode *conditionalForm(vector *list, uint32_t op, CgNode *target, CgNode *cond, CgNode *a,
                        CgNode *b, uint32_t retStore) {
  bool shortForm = false;
  if (op == ASSIGN && !(typeQualBits(target->t_type) & QUAL_VOLATILE)) {
    bool targetId = target->t_op == ID && target->t_sym != nullptr;
    bool mentioned = targetId && mentions(cond, target->t_sym);
    bool areaTarget = targetId && (target->t_sym->s_flags & SF_AREA);
    // B is stored before C is evaluated and whether or not C holds: it may
    // have no effect, and C no effect that B could see.
    bool bSafe = nodeEffects(b) == 0 && (nodeEffects(cond) == 0 || nodeIsSimple(b));
    shortForm =
        !mentioned && (!callsNonReentrant(a) || !areaTarget) && nodeEffects(target) == 0 && bSafe;
  }
  if (shortForm) {
    uint32_t l = newLabel();
    CgNode *bv = lowerOperand(list, b, retStore);
    vec_add(list, store(ASSIGN, target, bv));
    treeLower(buildtree(CBRANCH, buildtree(OP_NOT, cond, nullptr), labelConst(l)), list);
    CgNode *av = lowerOperand(list, a, retStore);
    vec_add(list, store(op, target, av));
    vec_add(list, buildtree(LABEL, labelConst(l), nullptr));
    return target;
  }
  uint32_t l1 = newLabel(), l2 = newLabel();
  treeLower(buildtree(CBRANCH, cond, labelConst(l1)), list);
  CgNode *bv = lowerOperand(list, b, retStore);
  vec_add(list, store(op, target, bv));
  vec_add(list, buildtree(OP_JUMP, labelConst(l2), nullptr));
  vec_add(list, buildtree(LABEL, labelConst(l1), nullptr));
  CgNode *av = lowerOperand(list, a, retStore);
  vec_add(list, store(op, target, av));
  CgNode *end = buildtree(LABEL, labelConst(l2), nullptr);
  if (op == FORCE) return end;
  vec_add(list, end);
  return target;
}

// Splits "?"(c, COLON(a, b)) into its parts, freeing the two nodes.
bool takeConditional(CgNode *q, CgNode **c, CgNode **a, CgNode **b) {
  CgNode *colon = q->t_right;
  if (colon == nullptr || colon->t_op != COLON) return false;
  *c = q->t_left;
  *a = colon->t_left;
  *b = colon->t_right;
  freeAlone(colon);
  freeAlone(q);
  return true;
}

CgNode *temporaryFor(CgNode *node) {
  CgSymbol *fn = cg_run.curFunc;
  if (fn == nullptr) return nullptr;
  return nodeNewId(reuseNodeTempVar(fn, node));
}

// Whether lowering TREE puts statements in front of its statement: it
// holds a truth or conditional value somewhere.
bool makesStatements(CgNode *tree) {
  return treeFind(tree, nullptr, [](CgNode *n, void *) {
           return n->t_op == OP_ANDAND || n->t_op == OP_OROR || n->t_op == OP_COND;
         }) != nullptr;
}

}  // namespace

CgNode *reg_lowerToTemps(vector *list, CgNode *node) {
  CgOp op = node->t_op;
  if (op > OP_OROR) return node;
  uint32_t retStore = node->t_flag & NF_RETSTORE;
  // A sequence whose first operand changes something, and whose second
  // holds a value that becomes statements in front of the statement, as in
  // f(((*p)++, *p == 4 || z)): the first operand runs first, so it becomes
  // statements of its own ahead of those, and the second stands for the
  // sequence.
  if (op == SEQ && node->t_left != nullptr && node->t_right != nullptr &&
      nodeEffects(node->t_left) != 0 && makesStatements(node->t_right)) {
    CgNode *first = node->t_left, *second = node->t_right;
    freeAlone(node);
    treeLower(first, list);
    second->t_flag |= retStore;
    return reg_lowerToTemps(list, second);
  }
  if (opIsComparison(op) || op == CONV) {
    checkUnqualified(node->t_left);
    return node;
  }
  if (op == OP_ANDAND || op == OP_OROR) {
    CgNode *t = temporaryFor(node);
    if (t == nullptr) return node;
    return nodeExpandLogical(ASSIGN, t, node, list);
  }
  if (op == FORCE) {
    CgNode *v = node->t_left;
    if (v == nullptr) return node;
    if (!opIsLeaf(v->t_op)) checkUnqualified(v);
    if (v->t_op == OP_ANDAND || v->t_op == OP_OROR) {
      CgNode *end = nodeExpandLogical(FORCE, node, v, list);
      freeAlone(node);
      return end;
    }
    if (v->t_op == OP_COND) {
      CgNode *c, *a, *b;
      CgType *type = node->t_type;
      (void)type;
      if (!takeConditional(v, &c, &a, &b)) return node;
      freeAlone(node);
      return conditionalForm(list, FORCE, nullptr, c, a, b, retStore);
    }
    if (v->t_op == CONV) checkUnqualified(v->t_left);
    return node;
  }
  if (op == ASSIGN || op == ASAND || op == OP_ASADD || op == OP_ASSUB || op == OP_ASXOR ||
      op == ASOR) {
    CgNode *l = node->t_left, *r = node->t_right;
    if (l == nullptr || r == nullptr || l->t_op != ID || nodeEffects(l) != 0) return node;
    if (r->t_op == OP_ANDAND || r->t_op == OP_OROR) {
      freeAlone(node);
      return nodeExpandLogical(op, l, r, list);
    }
    if (r->t_op == OP_COND) {
      CgNode *c, *a, *b;
      if (!takeConditional(r, &c, &a, &b)) return node;
      freeAlone(node);
      return conditionalForm(list, op, l, c, a, b, retStore);
    }
    if (r->t_op == CONV) checkUnqualified(r->t_left);
    return node;
  }
  if (op == OP_COND) {
    CgNode *t = temporaryFor(node);
    if (t == nullptr) return node;
    CgNode *c, *a, *b;
    if (!takeConditional(node, &c, &a, &b)) {
      treeFree(t);
      return node;
    }
    return conditionalForm(list, ASSIGN, t, c, a, b, retStore);
  }
  return node;
}
