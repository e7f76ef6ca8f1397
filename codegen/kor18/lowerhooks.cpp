// lowerhooks: the KOR18 answers to the questions the tree optimiser and
// the statement lowering ask: re-association of constants, whether a
// repeated expression is worth a temporary, and which parameters and
// results travel in W.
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

// A shift of a byte by one is one rotate in place, as cheap as its copy.
bool mach_worthTemp(CgNode *value) {
  constexpr CgOp SHL = 40, SHR = 56;
  CgOp op = value->t_op;
  if ((op == SHL || op == SHR) && nodeSize(value) == 1 && value->t_right != nullptr &&
      value->t_right->t_op == CONST && value->t_right->t_val == 1)
    return false;
  return nodeWorthTemp(value);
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
