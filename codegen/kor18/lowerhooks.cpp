// lowerhooks: the KOR18 answers to the questions the tree optimiser and
// the statement lowering ask: the evaluation weight that orders the
// operands of commutative operators, re-association of constants, address
// constants, post-increments, whether a repeated expression is worth a
// temporary, and which parameters and results travel in W.
#include "cmode.h"
#include "hash.h"
#include "vector.h"

#include "cg_func.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

// The register number of W.
constexpr uint32_t WREG = 1;

bool isFloat(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_FLOAT; }

uint32_t paramIndex(CgSymbol *param) {
  CgSymbol *owner = param->s_owner;
  if (owner == nullptr || owner->s_paramlist == nullptr) return 0;
  uint32_t i = vec_indexOf(owner->s_paramlist, param);
  return i == VEC_NO_INDEX ? 0 : i;
}

}  // namespace

bool mach_reassocOk(CgNode *node) {
  if (!isFloat(node)) return true;
  if (cmode_is(CMODE_UCX)) return false;
  return nodeSize(node) < 4;
}

bool mach_isConstAddr(CgNode *tree) {
  if (tree == nullptr) return false;
  if (tree->t_op == OP_STRING) return false;
  if (isConstLeaf(tree)) return true;
  if (tree->t_op == OP_ADDROF) {
    CgNode *id = tree->t_left;
    if (id == nullptr || id->t_op != ID || id->t_sym == nullptr) return false;
    if (id->t_sym->s_storage <= ST_REGISTER) return false;
    return !(id->t_type != nullptr && id->t_type->t_item == T_QUAL &&
             (id->t_type->t_qual & cg_target.constQual));
  }
  if (tree->t_op == OP_ADD)
    return tree->t_right != nullptr && tree->t_right->t_op == CONST &&
           mach_isConstAddr(tree->t_left);
  return false;
}

uint32_t mach_nodeWeight(CgNode *tree) {
  CgNode *n = tree;
  while (n->t_op == CONV && n->t_left != nullptr &&
         typeArith(n->t_left->t_type) == typeArith(n->t_type) &&
         typeSize(n->t_left->t_type) >= typeSize(n->t_type))
    n = n->t_left;
  if (n->t_op == OP_ADDROF && n->t_left != nullptr && n->t_left->t_op == ID) return 12;
  if (isConstLeaf(n)) return 0;
  if (nodeIsSimple(n)) return 1;
  if (n->t_op == STAR && n->t_left != nullptr && n->t_left->t_op == OP_ADD &&
      n->t_left->t_left != nullptr && n->t_left->t_left->t_op == REG &&
      n->t_left->t_right != nullptr && n->t_left->t_right->t_op == CONST)
    return 2;
  return static_cast<uint32_t>(dopetab[n->t_op] & WEIGHT);
}

bool mach_incDecInPlace(CgNode *node) {
  (void)node;
  return true;
}

bool mach_incDecViaTemp(CgNode *node) {
  CgNode *x = node->t_left;
  return x != nullptr && (isFloat(x) || typeArith(x->t_type) == ARITH_BIT);
}

bool mach_worthTemp(CgNode *value) {
  constexpr CgOp SHL = 40, SHR = 56, MOD = 8, MUL = 19, DIV = 31;
  CgOp op = value->t_op;
  if ((op == SHL || op == SHR) && nodeSize(value) == 1 && value->t_right != nullptr &&
      value->t_right->t_op == CONST && value->t_right->t_val == 1)
    return false;
  if (op == MOD || op == MUL || op == DIV) return false;
  if ((op == OP_ADD || op == OP_SUB) && nodeSize(value) == 4 && !isFloat(value)) return true;
  if (nodeSize(value) == 1 || isFloat(value)) return false;
  CgNode *n = value;
  while (n->t_op == CONV) {
    n = n->t_left;
    if (n == nullptr || isFloat(n)) return false;
  }
  switch (n->t_op) {
    case MUL:
    case MOD:
    case CALL:
    case ID:
    case CALLRESULT:
    case DIV:
      return false;
    default:
      return true;
  }
}

CgType *mach_false(void) { return nullptr; }

uint32_t mach_paramInWreg(CgSymbol *param) {
  if (cg_run.asmEntryNames != nullptr && hash_lookup(cg_run.asmEntryNames, symName(param)))
    return 0;
  CgSymbol *owner = param->s_owner;
  if (owner != nullptr && (owner->s_track & TR_REENTRANT)) return 0;
  // A call through a pointer loads the program counter through W, which
  // would lose a value passed there: the parameters of a pointer, and of
  // every function whose address is taken, are passed in memory.
  if (owner != nullptr && (!symIsFunction(owner) || (owner->s_track & T_ADDR))) return 0;
  if (paramIndex(param) != 0 || typeSize(param->s_type) != 1 || typeIsKind(param->s_type, T_PTR))
    return 0;
  return WREG;
}

bool mach_retvalInWreg(CgSymbol *fn) {
  if (fn->s_track & TR_REENTRANT) return false;
  CgType *f = typeUnqual(fn->s_type);
  if (f == nullptr || f->t_item != T_FTN) return false;
  CgType *value = typeUnqual(f->t_sub);
  if (value == nullptr || value == cg_types.t_void) return false;
  return typeSize(funcRetvalSym(fn)->s_type) == 1;
}

uint32_t mach_pickRegister(CgSymbol *value, CgBlock *block) {
  (void)value;
  (void)block;
  return 0;
}
