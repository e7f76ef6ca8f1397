// stmtlower: the splitting of an optimised statement tree into the flat
// list of simple statements the code selector takes one at a time.
// Branches on "&&", "||" and "?" become chains of branches and labels,
// values nobody uses are dropped, post-increments whose values are used
// move into statements of their own, truth and conditional values become
// temporaries (condval.cpp), and the stores of each call's arguments are
// put into their final order.
#include "cg_optim.h"

#include <algorithm>
#include <unordered_set>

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
#include "mach.h"

namespace {

CgNode *label(uint32_t number) { return nodeNewConst(number); }

CgNode *branch(CgNode *cond, uint32_t target) { return buildtree(CBRANCH, cond, label(target)); }

CgNode *labelDef(uint32_t number) { return buildtree(LABEL, label(number), nullptr); }

CgNode *jump(uint32_t number) { return buildtree(OP_JUMP, label(number), nullptr); }

// What hoistPostIncrements works with.
struct HoistContext {
  vector *list;
  uint32_t inserted;  // statements put in front of the current one
  uint32_t at;        // the index of the current statement
  // the nodes evaluated after an effect of the statement's own: under the
  // second operand of a sequence whose first operand changes something
  std::unordered_set<const CgNode *> afterEffects;
};

void noteAfterEffects(CgNode *n, bool after, std::unordered_set<const CgNode *> &out) {
  if (n == nullptr) return;
  if (after) out.insert(n);
  if (opIsLeaf(n->t_op)) return;
  if (n->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(n->t_list); ++i)
      noteAfterEffects(static_cast<CgNode *>(vec_elementAt(n->t_list, i)), after, out);
  noteAfterEffects(n->t_left, after, out);
  if (!opIsBinary(n->t_op)) return;
  bool sequenced = n->t_op == SEQ || n->t_op == COMMA;
  noteAfterEffects(n->t_right, after || (sequenced && nodeEffects(n->t_left) != 0), out);
}

void insertBefore(HoistContext *h, CgNode *stmt) {
  vec_insert(h->list, stmt, h->at + h->inserted);
  ++h->inserted;
}

bool callsNonReentrant(CgNode *tree) {
  return treeFind(tree, nullptr, [](CgNode *n, void *) {
           if (n->t_op != CALL && n->t_op != CALLZAP) return false;
           CgSymbol *fn = n->t_funptr;
           return fn == nullptr || !(fn->s_track & TR_REENTRANT);
         }) != nullptr;
}

bool hasRegLeft(CgNode *n) { return n->t_left != nullptr && n->t_left->t_op == REG; }

// The argument order: stores into registers last, among them those whose
// value calls a function that is not reentrant last, then by register.
bool argumentBefore(CgNode *a, CgNode *b) {
  bool ra = hasRegLeft(a), rb = hasRegLeft(b);
  if (ra != rb) return rb;
  if (ra) {
    bool ca = callsNonReentrant(a->t_right), cb = callsNonReentrant(b->t_right);
    if (ca != cb) return cb;
    if (a->t_left->t_val != b->t_left->t_val) return a->t_left->t_val < b->t_left->t_val;
  }
  return a->t_serial < b->t_serial;
}

void orderArguments(CgNode *node) {
  vector *list = node->t_list;
  std::vector<CgNode *> kept, stores;
  for (uint32_t i = 0; i < vec_size(list); ++i) {
    CgNode *e = static_cast<CgNode *>(vec_elementAt(list, i));
    if (e == nullptr) continue;
    if (e->t_op == ID) {
      treeFree(e);
      continue;
    }
    if ((dopetab[e->t_op] & 0x800C) == 0x8008 && e->t_op != OP_PUSH && e->t_op != OP_PUSHSP)
      stores.push_back(e);
    else
      kept.push_back(e);
  }
  std::stable_sort(stores.begin(), stores.end(), argumentBefore);
  vec_removeAll(list);
  for (CgNode *e : kept) vec_add(list, e);
  for (CgNode *e : stores) vec_add(list, e);
  node->t_flag |= NF_ARGSORDERED;
}

// An assignment to a named object whose value an operand reads, as in
// `while (--n)` or `k = (n = 3) + 1`: the assignment is made a statement
// of its own before the current one and the operand reads the object.  A
// post-increment or post-decrement is none: its value is the object's old
// value, so its change must follow the read (hoistPostIncrements below).
bool valueOfAssignment(const CgNode *x) {
  if (x == nullptr || !(x->t_op == ASSIGN || opIsAssign(x->t_op))) return false;
  if (x->t_op == OP_INCR || x->t_op == OP_DECR) return false;
  if (x->t_flag & NF_RETSTORE) return false;
  const CgNode *target = x->t_left;
  return target != nullptr && target->t_op == ID && target->t_sym != nullptr;
}

// The assignment is lowered as a statement of its own, so that the
// post-increments in its value (`(c = *p++) != 0` in a condition, where
// they are not split off) come right after it and before the current
// statement.
CgNode *hoistAssignment(HoistContext *h, CgNode *assign) {
  CgNode *value = treeCopy(assign->t_left);
  vector *stmts = vec_new();
  treeLower(assign, stmts);
  for (uint32_t i = 0; i < vec_size(stmts); ++i)
    insertBefore(h, static_cast<CgNode *>(vec_elementAt(stmts, i)));
  vec_destroy(stmts);
  return value;
}

CgNode *hoistPostIncrements(void *context, CgNode *node, bool conditional, bool control,
                            bool valueUsed) {
  HoistContext *h = static_cast<HoistContext *>(context);
  // Operands evaluated only under a condition keep their assignments; the
  // value of a sequence's left operand is not read.
  if (!conditional && !opIsLeaf(node->t_op) && node->t_op != SEQ && node->t_op != COMMA) {
    // (not one that runs after an effect of the statement, as v = (*p ^= 7)
    // in f((*p = 0, v = (*p ^= 7))): in front of the statement it would
    // run before that effect)
    auto hoistable = [h](const CgNode *x) {
      return valueOfAssignment(x) && h->afterEffects.count(x) == 0;
    };
    if (hoistable(node->t_left)) node->t_left = hoistAssignment(h, node->t_left);
    bool rightConditional =
        (dopetab[node->t_op] & (DOP_SEQUENCED | DOP_BRANCHING)) == (DOP_SEQUENCED | DOP_BRANCHING);
    if (opIsBinary(node->t_op) && !rightConditional && hoistable(node->t_right))
      node->t_right = hoistAssignment(h, node->t_right);
  }
  if ((node->t_op == OP_INCR || node->t_op == OP_DECR) && mach_incDecInPlace(node)) {
    CgNode *x = node->t_left;
    bool up = node->t_op == OP_INCR;
    if (!control && x->t_op != STAR) {
      CgNode *value = treeCopy(x);
      if (isBoolType(x->t_type)) {
        if (up) {
          node->t_op = ASSIGN;
        } else {
          treeFree(node->t_right);
          node->t_right = convertTo(buildtree(OP_NOT, treeCopy(x), nullptr), x->t_type);
          node->t_op = ASSIGN;
        }
      } else {
        node->t_op = up ? OP_ASADD : OP_ASSUB;
      }
      treeLower(node, h->list);
      return value;
    }
    // In a condition (`while (n-- > 0)`) the change cannot follow the
    // read: the old value is kept in a temporary, as for the operands the
    // target changes through one.
    bool inCondition = control && !conditional && valueUsed;
    if ((mach_incDecViaTemp(node) || inCondition) && cg_run.curFunc != nullptr) {
      if (x->t_op == STAR) {
        CgSymbol *t1 = reuseNodeTempVar(cg_run.curFunc, x->t_left);
        insertBefore(h, buildtree(ASSIGN, nodeNewId(t1), x->t_left));
        x->t_left = nodeNewId(t1);
      }
      CgSymbol *t2 = reuseNodeTempVar(cg_run.curFunc, x);
      insertBefore(h, buildtree(ASSIGN, nodeNewId(t2), treeCopy(x)));
      node->t_op = up ? OP_ASADD : OP_ASSUB;
      insertBefore(h, node);
      return nodeNewId(t2);
    }
  }
  if (node->t_list != nullptr && !(node->t_flag & NF_ARGSORDERED)) orderArguments(node);
  return node;
}

bool isTruthOrConditional(CgNode *n, void *) {
  return n->t_op == OP_ANDAND || n->t_op == OP_OROR || n->t_op == OP_COND;
}

// A post-increment or post-decrement that hoistPostIncrements computes in
// front of the statement through a temporary (context: whether the tree
// is a branch's condition).
bool isPostChangeViaTemp(CgNode *n, void *context) {
  if (n->t_op != OP_INCR && n->t_op != OP_DECR) return false;
  if (!mach_incDecInPlace(n)) return false;
  bool control = *static_cast<bool *>(context);
  return control || mach_incDecViaTemp(n);
}

// Whether the rest of a sequence holds a value that becomes statements in
// front of its statement.
bool leadsStatements(CgNode *rest, bool control) {
  return treeFind(rest, nullptr, isTruthOrConditional) != nullptr ||
         treeFind(rest, &control, isPostChangeViaTemp) != nullptr;
}

// The truth values and conditional values of a statement become
// statements in front of it.  A sequence that holds one after its first
// part (the optimiser takes the first part of an assignment in an operand
// in front of the call that holds it: f((x = a | k) && b) as
// (x = a, f((x |= k) && b))) has that part lowered in front first, so
// that it still runs before them; the operands of an operator are not
// ordered among themselves, so it may run before the rest of the
// statement.  So too a post-increment computed in front through a
// temporary (f((*p = 0, (*p)++)) in a condition): its object is read
// after the first part changed it.  Not where it runs under a condition.
CgNode *lowerToTemps(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)valueUsed;
  vector *list = static_cast<vector *>(context);
  while (!conditional && node->t_op == SEQ && node->t_left != nullptr && node->t_right != nullptr &&
         leadsStatements(node->t_right, control)) {
    CgNode *first = node->t_left;
    CgNode *rest = node->t_right;
    freeAlone(node);
    treeLower(first, list);
    node = rest;
  }
  return reg_lowerToTemps(list, node);
}

CgNode *cacheSideEffects(void *context, CgNode *node, bool conditional, bool control,
                         bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  switch (node->t_op) {
    case OP_INCR:
    case OP_DECR:
    case OP_ASMOD:
    case OP_ASMUL:
    case OP_ASADD:
    case OP_ASSUB:
    case OP_ASDIV: {
      CgNode *l = node->t_left;
      if (l != nullptr && l->t_op != MEMBER && l->t_op != ID && l->t_op != BITFIELD)
        nodeSideEffects(l);
      break;
    }
    default:
      break;
  }
  return node;
}

int plainStatement(CgNode *tree, vector *list) {
  uint32_t pre = tree->t_op == SEQ ? WALK_PRE_LR : WALK_PRE_RL;
  uint32_t post = tree->t_op == SEQ ? WALK_POST_LR : WALK_POST_RL;
  tree = treeWalk(pre, list, tree, lowerToTemps, false, false, true);
  tree = treeWalk(pre, nullptr, tree, cacheSideEffects, false, false, true);
  uint32_t at = vec_size(list);
  vec_add(list, tree);
  HoistContext h{list, 0, at, {}};
  noteAfterEffects(tree, false, h.afterEffects);
  tree = treeWalk(post, &h, tree, hoistPostIncrements, false, false, true);
  uint32_t index = at + h.inserted;
  if (nodeSideEffects(tree) != 0) {
    vec_setAt(list, tree, index);
    return 0;
  }
  vec_removeAt(list, index);
  treeFree(tree);
  return vec_size(list) == 0 ? 1 : 0;
}

int lowerBranch(CgNode *tree, vector *list) {
  int flag = 0;
  CgNode *c = tree->t_left;
  while (c->t_op == SEQ) {
    CgNode *a = c->t_left;
    tree->t_left = c->t_right;
    freeAlone(c);
    flag |= treeLower(a, list);
    c = tree->t_left;
  }
  CgNode *r = c->t_right;
  if ((c->t_op == OP_EQ || c->t_op == OP_NE) && r != nullptr && r->t_op == CONST && r->t_val == 0 &&
      c->t_left != nullptr && c->t_left->t_op == ASSIGN && c->t_left->t_right != nullptr &&
      c->t_left->t_right->t_op == CONST) {
    alert_msgOnce(msg::constant_conditional_branch_possible_use_of);
    CgNode *assign = c->t_left;
    int64_t k = assign->t_right->t_val;
    bool taken = c->t_op == OP_NE ? k != 0 : k == 0;
    treeFree(r);
    freeAlone(c);
    flag |= treeLower(assign, list);
    CgNode *target = tree->t_right;
    freeAlone(tree);
    if (taken)
      flag |= treeLower(buildtree(OP_JUMP, target, nullptr), list);
    else
      treeFree(target);
    return flag;
  }
  if (c->t_op == OP_ANDAND) {
    uint32_t m = newLabel();
    CgNode *a = c->t_left, *b = c->t_right;
    CgNode *target = tree->t_right;
    freeAlone(c);
    freeAlone(tree);
    flag |= treeLower(branch(buildtree(OP_NOT, a, nullptr), m), list);
    flag |= treeLower(buildtree(CBRANCH, b, target), list);
    flag |= treeLower(labelDef(m), list);
    return flag;
  }
  if (c->t_op == OP_OROR) {
    CgNode *a = c->t_left, *b = c->t_right;
    CgNode *target = tree->t_right;
    freeAlone(c);
    freeAlone(tree);
    flag |= treeLower(buildtree(CBRANCH, a, treeCopy(target)), list);
    flag |= treeLower(buildtree(CBRANCH, b, target), list);
    return flag;
  }
  return flag | plainStatement(tree, list);
}

CgNode *withoutConversion(CgNode *x) {
  if (x->t_op != CONV || x->t_left == nullptr) return x;
  CgNode *inner = x->t_left;
  nodeFree(x->t_right);
  freeAlone(x);
  return inner;
}

int lowerOptimised(CgNode *tree, vector *list) {
  int flag = 0;
  switch (tree->t_op) {
    case CBRANCH:
      return lowerBranch(tree, list);
    case OP_ANDAND:
    case OP_OROR: {
      uint32_t m = newLabel();
      CgNode *a = tree->t_left, *b = tree->t_right;
      bool isAnd = tree->t_op == OP_ANDAND;
      freeAlone(tree);
      flag |= treeLower(branch(isAnd ? buildtree(OP_NOT, a, nullptr) : a, m), list);
      flag |= treeLower(b, list);
      flag |= treeLower(labelDef(m), list);
      return flag;
    }
    case FORCE: {
      CgNode *v = tree->t_left;
      if (v != nullptr && typeArith(v->t_type) == ARITH_BIT && !isBoolType(v->t_type) &&
          !nodeIsSimple(v) && v->t_op != CONV) {
        uint32_t m = newLabel(), n = newLabel();
        CgType *type = v->t_type;
        freeAlone(tree);
        v = treeOptimize(treeFoldConstants(v));
        flag |= treeLower(branch(v, m), list);
        vec_add(list, buildtree(FORCE, nodeConstOfType(0, type), nullptr));
        vec_add(list, jump(n));
        vec_add(list, labelDef(m));
        vec_add(list, buildtree(FORCE, nodeConstOfType(1, type), nullptr));
        vec_add(list, labelDef(n));
        return flag;
      }
      return plainStatement(tree, list);
    }
    case STAR:
      if (typeQualBits(tree->t_type) & QUAL_VOLATILE) return plainStatement(tree, list);
      break;
    case OP_INCR:
    case OP_DECR:
      if (!isBoolType(tree->t_left->t_type))
        tree->t_op = tree->t_op == OP_INCR ? OP_ASADD : OP_ASSUB;
      return plainStatement(tree, list);
    case COMMA:
    case SEQ: {
      CgNode *a = tree->t_left, *b = tree->t_right;
      freeAlone(tree);
      flag |= treeLower(a, list);
      flag |= treeLower(b, list);
      return flag;
    }
    case OP_COND: {
      CgNode *colon = tree->t_right;
      if (colon == nullptr || colon->t_op != COLON) break;
      uint32_t m = newLabel(), n = newLabel();
      CgNode *c = tree->t_left, *x = colon->t_left, *y = colon->t_right;
      freeAlone(colon);
      freeAlone(tree);
      flag |= treeLower(branch(buildtree(OP_NOT, c, nullptr), m), list);
      flag |= treeLower(withoutConversion(x), list);
      vec_add(list, jump(n));
      vec_add(list, labelDef(m));
      flag |= treeLower(withoutConversion(y), list);
      vec_add(list, labelDef(n));
      return flag;
    }
    case OP_SWITCH:
      if (tree->t_left != nullptr && tree->t_left->t_op != COMMA && tree->t_right != nullptr &&
          tree->t_right->t_op == CONST) {
        CgNode *x = tree->t_left, *target = tree->t_right;
        freeAlone(tree);
        flag |= treeLower(x, list);
        flag |= treeLower(buildtree(OP_JUMP, target, nullptr), list);
        return flag;
      }
      return plainStatement(tree, list);
    case ID:
      if ((tree->t_sym != nullptr && (tree->t_sym->s_track & TR_OUTSIDE)) ||
          (typeQualBits(tree->t_type) & QUAL_VOLATILE))
        return plainStatement(tree, list);
      break;
    default:
      if (dopetab[tree->t_op] & (DOP_CONTROL | DOP_EFFECT)) return plainStatement(tree, list);
      break;
  }
  if (dopetab[tree->t_op] & (DOP_CONTROL | DOP_EFFECT)) return plainStatement(tree, list);
  // A value nobody uses: only the effects of its operands remain.
  if (!opIsLeaf(tree->t_op) && !opIsRecordKey(tree->t_op)) {
    CgNode *a = tree->t_left;
    CgNode *b = opIsBinary(tree->t_op) ? tree->t_right : nullptr;
    freeAlone(tree);
    if (a != nullptr) treeLower(a, list);
    if (b != nullptr) treeLower(b, list);
  } else {
    treeFree(tree);
  }
  return 1;
}

}  // namespace

int treeLower(CgNode *tree, vector *list) {
  if (tree == nullptr) return 0;
  tree = treeOptimize(tree);
  nodeSetLocation(tree);
  return lowerOptimised(tree, list);
}

int treeLowerStmt(CgNode *tree, vector *list) {
  if (tree == nullptr) return 0;
  nodeSetLocation(tree);
  const char *comment = tree->t_comment;
  tree->t_comment = nullptr;
  uint32_t before = vec_size(list);
  int flag = treeLower(tree, list);
  if (comment != nullptr && vec_size(list) != 0) {
    uint32_t at = vec_size(list) > before ? before : vec_size(list) - 1;
    static_cast<CgNode *>(vec_elementAt(list, at))->t_comment = comment;
  }
  return flag;
}
