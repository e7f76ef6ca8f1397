// predicates: the generic predicates of the code selector.
#include <utility>

#include "alert.h"
#include "msgids.h"
#include "zvdebug.h"

#include "cg_node.h"
#include "cg_point.h"
#include "cg_pred.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

// Answers the code selector's numbered yes/no questions about a tree node. cg_evalPredicate
// refuses a null node, then settles each number from the node's size, arithmetic class, operator
// or symbol, using the small helpers above it. Some answers also depend on shared state outside
// the node: the current function and modes in cg_run, the rewrite flag in cg_label and the
// completion of the points-to graph. Numbers with no case of their own go to the machine's
// predicates.
constexpr uint64_t QUAL_INLINE = 0x100;  // the inline qualifier of a function type

// An untyped node has size 0, so it fails the exact-size tests but passes the "less than" ones.
uint32_t sizeOf(CgNode *n) { return n->t_type != nullptr ? nodeSize(n) : 0; }
bool isFloat(CgNode *n) { return typeArith(n->t_type) == ARITH_FLOAT; }
bool isSigned(CgNode *n) { return typeArith(n->t_type) == ARITH_SIGNED; }

bool isReentrant(const CgSymbol *fn) { return fn != nullptr && (fn->s_track & TR_REENTRANT) != 0; }

bool isPointerType(CgType *t) {
  t = typeUnqual(t);
  return t != nullptr && t->t_item == T_PTR;
}

// The symbol a node names: an ID's, or a call's callee.
CgSymbol *nodeSymbol(CgNode *n) {
  // For a call, the recorded t_funptr takes precedence over the ID in callee position.
  if (n->t_op == ID) return n->t_sym;
  if (n->t_op == CALL || n->t_op == CALLZAP) {
    if (n->t_funptr != nullptr) return n->t_funptr;
    if (n->t_left != nullptr && n->t_left->t_op == ID) return n->t_left->t_sym;
  }
  return nullptr;
}

bool isShift(const CgNode *n, const char *spelling) {
  return n != nullptr && n->t_op == opFromToken(spelling);
}

// The shift count 4 of a nibble swap.
bool byFour(const CgNode *shift) {
  return shift->t_right != nullptr && shift->t_right->t_op == CONST && shift->t_right->t_val == 4;
}

// "<<" and ">>" by 4 of one object, in either order, under "^", "|" or
// "+"; the object must be `object` when one is given.
bool nibbleSwap(CgNode *n, CgNode *object) {
  if (n == nullptr || sizeOf(n) != 1) return false;
  // The two shifted halves share no set bits, so all three operators give the same result: for an
  // unsigned 0xA5, 0x50 and 0x0A combine to 0x5A.
  if (n->t_op != opFromToken("^") && n->t_op != opFromToken("|") && n->t_op != OP_ADD) return false;
  CgNode *a = n->t_left, *b = n->t_right;
  if (a == nullptr || b == nullptr) return false;
  // Puts the left shift in `a`, so one test below covers both orders; two right shifts still fail
  // it.
  if (isShift(a, ">>")) std::swap(a, b);
  if (!isShift(a, "<<") || !isShift(b, ">>") || !byFour(a) || !byFour(b)) return false;
  if (a->t_left == nullptr || b->t_left == nullptr || !treeEqual(a->t_left, b->t_left))
    return false;
  return object == nullptr || treeEqual(a->t_left, object);
}

// The loop classes of an inline delay: the argument lies below the limit.
bool delayBelow(CgNode *n, uint64_t limit) { return delayArgument(n) < limit; }

}  // namespace

bool pred_UNSIGNED(CgNode *node) {
  DB_ASSERT(node != NULL);
  // Booleans count as unsigned whatever arithmetic class typeArith reports.
  return node != nullptr && (typeArith(node->t_type) == ARITH_UNSIGNED || isBoolType(node->t_type));
}

bool pred_UNSBYTE(CgNode *node) {
  // The null test comes first because pred_UNSIGNED asserts a non-null node.
  return node != nullptr && sizeOf(node) == 1 && pred_UNSIGNED(node);
}

bool pred_LLONG(CgNode *node) {
  DB_ASSERT(node != NULL);
  if (node == nullptr || isFloat(node) || sizeOf(node) != 8) return false;
  uint8_t a = typeArith(node->t_type);
  return a == ARITH_SIGNED || a == ARITH_UNSIGNED || isBoolType(node->t_type);
}

bool pred_STACKID(CgNode *node) {
  DB_ASSERT(node != NULL);
  if (node == nullptr || node->t_op != ID || node->t_sym == nullptr) return false;
  CgSymbol *s = node->t_sym;
  if (s->s_storage != ST_PARAM && s->s_storage != ST_AUTO) return false;
  // Asks about the function that owns the symbol, whereas PRED_REENT asks about the one being
  // compiled.
  return isReentrant(symOwnerFunc(s));
}

bool cg_evalPredicate(CgNode *node, uint32_t number) {
  if (node == nullptr) return false;
  switch (number) {
    case PRED_ISBYTE:
    case PRED_OBJ_1_BYTES:
      return sizeOf(node) == 1;
    case PRED_WORD:
    case PRED_OBJ_2_BYTES:
      return sizeOf(node) == 2;
    case PRED_TRIWORD:
    case PRED_OBJ_3_BYTES:
      return sizeOf(node) == 3;
    case PRED_LONG:
      // Excludes 4-byte floats, which PRED_DWORD accepts.
      return !isFloat(node) && sizeOf(node) == 4;
    case PRED_LLONG:
      return pred_LLONG(node);
    case PRED_REENT:
      return isReentrant(cg_run.curFunc);
    case PRED_DWORD:
    case PRED_OBJ_4_BYTES:
      return sizeOf(node) == 4;
    case PRED_INLINE_FUNC:
      return node->t_op == ID && node->t_sym != nullptr && symIsFunction(node->t_sym) &&
             (typeQualBits(node->t_sym->s_type) & QUAL_INLINE) != 0;
    case PRED_DELAY:
      return symNameIs(nodeSymbol(node), "__delay");
    case PRED_DELAYWDT:
      return symNameIs(nodeSymbol(node), "__delaywdt");
    case PRED_DELAY3:
      return symNameIs(nodeSymbol(node), "__delay3");
    case PRED_QWORD:
    case PRED_OBJ_8_BYTES:
      return sizeOf(node) == 8;
    case PRED_STACKID:
      return pred_STACKID(node);
    case PRED_PTR_TO_PTR:
      return node->t_left != nullptr && node->t_right != nullptr &&
             isPointerType(node->t_left->t_type) && isPointerType(node->t_right->t_type);
    case PRED_OPTIM_3S_OR_REENT:
      // Holds for the reentrant stack model, for a reentrant current function, or from level 2 up
      // with the speed or space mode bit set. The node plays no part.
      return (cg_run.data_stack_model & STACK_REENTRANT) != 0 || isReentrant(cg_run.curFunc) ||
             (cg_run.optLevel > 1 &&
              (cg_run.modeWord & (cg_target.speedOptMode | cg_target.spaceOptMode)) != 0);
    case PRED_OBJ_LESSTHAN_5_BYTES:
      return sizeOf(node) < 5;
    case PRED_UNSIGNED:
      return pred_UNSIGNED(node);
    case PRED_OBJ_3_BYTES_UNSIGN:
      return sizeOf(node) == 3 && pred_UNSIGNED(node);
    case PRED_OBJ_GREATERTHAN_4_BYTES:
      return sizeOf(node) > 4;
    case PRED_VOLATILE:
      // Looks only at the outermost layer of the type, so a plain pointer to a volatile object
      // does not match.
      return node->t_type != nullptr && node->t_type->t_item == T_QUAL &&
             (node->t_type->t_qual & QUAL_VOLATILE) != 0;
    case PRED_OBJ_4_BYTES_UNSIGN:
      return sizeOf(node) == 4 && pred_UNSIGNED(node);
    case PRED_OBJ_GREATERTHAN_2_BYTES:
      return sizeOf(node) > 2;
    case PRED_OVERLAP:
      return nodeOperandsOverlap(node);
    case PRED_OBJ_3_BYTES_SIGN:
      return sizeOf(node) == 3 && isSigned(node);
    case PRED_OBJ_8_BYTES_UNSIGN:
      return sizeOf(node) == 8 && pred_UNSIGNED(node);
    case PRED_IN_REWRITE:
      return cg_label.inRewrite;
    case PRED_OBJ_LESSTHAN_256_BYTES:
      return sizeOf(node) < 256;
    case PRED_NULLFPTR: {
      // Call targets can still grow until the graph is complete, so no call is taken for a null
      // one before then.
      if (!cg_points.pointGraphCompleted) return false;
      if (node->t_op != CALL && node->t_op != CALLZAP) return false;
      CgNode *fn = node->t_left;
      if (fn == nullptr || (fn->t_op != STAR && fn->t_op != ID)) return false;
      CgSymbol *callee = node->t_funptr;
      // ABSADDR must be set as well, since an s_absaddr of 0 alone does not show that the symbol
      // was placed at address 0.
      return callee != nullptr && (callee->s_flags & SF_FAKE) && (callee->s_flags & ABSADDR) &&
             callee->s_absaddr == 0;
    }
    case PRED_IS_BOOL:
      return isBoolType(node->t_type);
    case PRED_USE_SWAPF:
      // For an assignment, the swapped object must also be the destination, as in x = x << 4 | x
      // >> 4.
      if (node->t_op == ASSIGN) return nibbleSwap(node->t_right, node->t_left);
      return nibbleSwap(node, nullptr);
    case PRED_NOLOOP:
      // The delay classes test only an exclusive upper limit, so they nest: 1000 fails here but
      // passes both ONELOOP and TWOLOOP. Rules must therefore try the smaller class first.
      return delayBelow(node, 9);
    case PRED_ONELOOP:
      return delayBelow(node, 1793);
    case PRED_TWOLOOP:
      return delayBelow(node, 197127);
    case PRED_THREELOOP:
      // The maximum itself is allowed; widening before adding 1 keeps a 32-bit limit from wrapping
      // to 0.
      if (delayBelow(node, uint64_t{DELAY_MAX_CYCLES} + 1)) return true;
      // Asking this question has a side effect: a delay over the maximum is reported before the
      // answer is false.
      alert_msgOnce(msg::delay_exceeds_maximum_limit_of_cycles,
                    static_cast<unsigned long>(DELAY_MAX_CYCLES));
      return false;
    case PRED_IS_BOOL_OP:
      // The range test guards the dopetab index. Bit 0x20 must be set and 0x10 clear, so an entry
      // with both does not match.
      return node->t_op < OP_COUNT && (dopetab[node->t_op] & 0x30) == 0x20;
    default:
      return mach_evalPredicate(number, node);
  }
}
