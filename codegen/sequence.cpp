// sequence: the storing of a logical value ("&&" or "||") as straight-line
// statements with conditional branches and labels, since the code selector
// has no rules for a logical operator used as a value.
#include "cg_build.h"

#include "cg_tree.h"
#include "vector.h"

#include "cg_node.h"
#include "cg_optim.h"
#include "cg_symbol.h"
#include "cg_type.h"

namespace {

struct Occurrence {
  CgSymbol *sym;
  uint32_t areaSize;  // for an area symbol: its size
};

// Whether a node refers to the destination's symbol (for an area symbol:
// to a symbol of that area within its size).
bool refersTo(CgNode *node, void *context) {
  const Occurrence *o = static_cast<const Occurrence *>(context);
  if (node->t_op != ID || node->t_sym == nullptr) return false;
  CgSymbol *s = node->t_sym;
  if (s == o->sym) return true;
  if (!(o->sym->s_flags & SF_AREA)) return false;
  return (s->s_flags & SF_IN_AREA) && s->s_owner == o->sym->s_owner && s->s_offset >= 0 &&
         static_cast<uint32_t>(s->s_offset) < o->areaSize;
}

bool occursIn(CgSymbol *sym, CgNode *tree) {
  Occurrence o{sym, typeSize(sym->s_type)};
  return tree != nullptr && treeFind(tree, &o, refersTo) != nullptr;
}

CgNode *labelConst(uint32_t label) { return nodeNewConst(label); }

bool isSequence(CgNode *node, void *) { return node->t_op == SEQ; }

// The two conditional branches to `label`: for "||" on a and on b, for
// "&&" on their negations.  An operand that holds a sequence (a comma, or
// the stores of a call's arguments) has its branch lowered as a statement
// is: the leading parts of the sequence run as statements before the
// branch, and the truth values and conditional values among them and in
// the rest are assigned as everywhere else, which the code selector
// could not take as they stand.
void branches(bool isOr, CgNode *a, CgNode *b, uint32_t label, vector *statements) {
  CgNode *operands[] = {a, b};
  for (CgNode *x : operands) {
    CgNode *cond = isOr ? x : buildtree(OP_NOT, x, nullptr);
    CgNode *branch = buildtree(CBRANCH, cond, labelConst(label));
    if (treeFind(x, nullptr, isSequence) != nullptr)
      treeLower(branch, statements);
    else
      vec_add(statements, branch);
  }
}

// The statement storing the truth value `value`.
CgNode *storeValue(uint32_t op, CgNode *dest, int32_t value) {
  if (op == FORCE) return buildtree(FORCE, nodeConstOfType(value, dest->t_type), nullptr);
  CgNode *type = nodeNewType(dest->t_type);
  CgNode *constant = nodeConvert(nodeNewConst(value), type);
  nodeFree(type);
  return buildtree(op, treeCopy(dest), constant);
}

}  // namespace

CgNode *nodeExpandLogical(uint32_t op, CgNode *dest, CgNode *logical, vector *statements) {
  bool isOr = logical->t_op == OP_OROR;
  int32_t taken = isOr ? 1 : 0;
  CgNode *a = logical->t_left, *b = logical->t_right;
  logical->t_left = logical->t_right = nullptr;
  nodeFree(logical);
  bool shortForm = op == ASSIGN && dest->t_op == ID && dest->t_sym != nullptr &&
                   !(typeQualBits(dest->t_type) & QUAL_VOLATILE) && !occursIn(dest->t_sym, a) &&
                   !occursIn(dest->t_sym, b);
  if (shortForm) {
    uint32_t label = newLabel();
    vec_add(statements, buildtree(ASSIGN, treeCopy(dest), nodeConstOfType(taken, dest->t_type)));
    branches(isOr, a, b, label, statements);
    vec_add(statements, buildtree(ASSIGN, treeCopy(dest), nodeConstOfType(!taken, dest->t_type)));
    vec_add(statements, buildtree(LABEL, labelConst(label), nullptr));
    return dest;
  }
  uint32_t lab1 = newLabel(), lab2 = newLabel();
  branches(isOr, a, b, lab1, statements);
  vec_add(statements, storeValue(op, dest, !taken));
  vec_add(statements, buildtree(OP_JUMP, labelConst(lab2), nullptr));
  vec_add(statements, buildtree(LABEL, labelConst(lab1), nullptr));
  vec_add(statements, storeValue(op, dest, taken));
  CgNode *end = buildtree(LABEL, labelConst(lab2), nullptr);
  if (op == FORCE) return end;
  vec_add(statements, end);
  return dest;
}
