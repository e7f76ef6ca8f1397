// optrules: the tree optimiser's rules of each operator, tried after the
// general rules on a node whose operands are already simplified: logical
// and bit operators, comparisons against constants at the ends of a
// type's range, additive and multiplicative operators with their strength
// reduction, shifts, assignments (compound forms, splitting, rotations),
// and the three larger rewrites of additive and pointer arithmetic and of
// compound assignments to boolean objects.
#include <algorithm>
#include <climits>

#include "alert.h"
#include "msgids.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

namespace {

bool isBitType(CgNode *n) { return n != nullptr && typeIsBit(n->t_type); }
bool isBool(CgNode *n) { return n != nullptr && isBoolType(n->t_type); }
bool isConst(CgNode *n) { return n != nullptr && n->t_op == CONST; }
// A field this narrow holds just two values, so the equality rule can turn a test against 1 into a
// test against 0, and the additive assignment rule can treat adding as flipping. The null tests
// let callers pass an operand without checking it first.
bool isOneBitField(CgNode *n) {
  return n != nullptr && n->t_op == BITFIELD && n->t_bitfield != nullptr &&
         n->t_bitfield->s_bitwidth == 1;
}

// The value mask of a type-carrying node; MAX and MIN of its range.
uint64_t maskOf(CgNode *n) { return nodeValueMask(n); }
// Halving the all-ones mask drops the sign bit: a one-byte mask of 255 gives 127 when signed and
// stays 255 when unsigned. For an unsigned 8-byte type the result is -1 as an int64_t, which is
// why callers compare it after a cast to uint64_t.
int64_t maxOf(CgNode *n) {
  uint64_t m = maskOf(n);
  return nodeIsSigned(n) ? static_cast<int64_t>(m / 2) : static_cast<int64_t>(m);
}
// Written as -max - 1 so that no step overflows, even at 8 bytes: a signed byte gives -127 - 1 =
// -128.
int64_t minOf(CgNode *n) { return nodeIsSigned(n) ? -maxOf(n) - 1 : 0; }

bool isZeroConst(CgNode *n) { return nodeIsZero(n); }

// Turns a node into a conversion of its left operand to the node's type
// (the right operand freed).
CgNode *becomeConversion(CgNode *node) {
  // A conversion keeps its target type in a type node on the right, so the old right operand must
  // go before that slot is filled. The compound forms use this too: x += 0 and x *= 1 end up as a
  // conversion of x.
  if (node->t_right != nullptr) treeFree(node->t_right);
  node->t_right = nodeNewType(node->t_type);
  node->t_op = CONV;
  cg_nodes.treeChanged = 1;
  return node;
}

// Only the operands move. A caller that swaps an ordering comparison must also mirror the
// operator, as a < b is b > a; equality needs nothing more.
void swapOperands(CgNode *node) {
  std::swap(node->t_left, node->t_right);
  cg_nodes.treeChanged = 1;
}

// A one-operand node op(x) of the node's type.
CgNode *unary(CgOp op, CgNode *x, CgType *type) {
  CgNode *n = buildtree(op, x, nullptr);
  n->t_type = type;
  return n;
}

// The right operand must already be a CONST, because its value is overwritten in place. Its type
// stays as it was.
CgNode *constRight(CgNode *node, int64_t v) {
  node->t_right->t_val = v;
  cg_nodes.treeChanged = 1;
  return node;
}

// ---------------------------------------------------------------------------
// 5. The constant rules of "&" "*" "%" "/" and their assignment forms

CgNode *constantRules(CgNode *node) {
  // Other rules fall back on this one when they find nothing better, so it has to accept any of
  // these operators and do nothing when the right operand is not constant.
  CgNode *c = node->t_right;
  if (!isConst(c)) return node;
  CgOp op = node->t_op;
  if (c->t_val == 0) {
    switch (op) {
      case OP_MOD:
      case OP_DIV:
      case OP_ASMOD:
      case OP_ASDIV:
        // The division stays in the tree after the alert, since there is no value to put in its
        // place.
        alert_msgOnce(msg::divide_by_zero_755);
        return node;
      case OP_AND:
      case OP_MUL:
        return nodeZero(node);
      case ASAND:
      case OP_ASMUL:
        // x &= 0 and x *= 0 both store 0, so the operator alone changes and the zero already on
        // the right becomes the stored value.
        node->t_op = ASSIGN;
        cg_nodes.treeChanged = 1;
        return node;
      default:
        break;
    }
  }
  if (op == OP_AND || op == ASAND) {
    // Bits of the constant above the left operand's width can never meet a set bit. With a
    // one-byte x, x & 0x1FF is first cut to x & 0xFF; that equals the full mask, so the whole
    // operation reduces to x.
    uint64_t mask = maskOf(node->t_left);
    uint64_t v = static_cast<uint64_t>(c->t_val);
    if (v & ~mask) {
      c->t_val = static_cast<int64_t>(v & mask);
      cg_nodes.treeChanged = 1;
      v &= mask;
    }
    if (v == mask && mask != 0) {
      treeFree(c);
      return operandAsResult(node, node->t_left);
    }
    CgNode *l = node->t_left;
    // A converted bit is 0 or 1, so an even constant has nothing to select: (int)b & 6 is 0 for
    // either value of b.
    if (op == OP_AND && (v & 1) == 0 && l->t_op == CONV && l->t_left != nullptr &&
        nodeIsBitClass(l->t_left))
      return nodeZero(node);
  }
  // A remainder stored in a boolean has to be computed in an arithmetic type and then compared
  // with zero, which the shared helper does.
  if (op == OP_ASMOD && isBool(node)) return boolCompoundAssign(node);
  return node;
}

// ---------------------------------------------------------------------------
// 1. Logical and bit operators

CgNode *logicalConstant(CgNode *node) {
  // One constant operand is enough to remove the operator. A nonzero one settles OP_OROR and a
  // zero one settles OP_ANDAND; any other constant leaves the result to the remaining operand.
  CgNode *l = node->t_left, *r = node->t_right;
  bool isOr = node->t_op == OP_OROR;
  auto warn = [&](CgNode *c) {
    // The flag on the operator matters as well as the one on the constant: orRule sets it when it
    // turns a bitwise or into OP_OROR, so such a node raises no alert here.
    if (!(node->t_flag & NF_QUIET) && !(c->t_flag & NF_QUIET) && !inLibraryCode())
      alert_msgOnce(msg::constant_operand_to_or);
  };
  if (isConst(l)) {
    warn(l);
    // The left side is evaluated first, so when it decides, the right side would never run and can
    // be freed together with its side effects: 5 || f() becomes 1 and f is not called.
    if ((l->t_val != 0) == isOr) {
      treeFree(r);
      freeAlone(node);
      l->t_val = isOr ? 1 : 0;
      l->t_type = node->t_type != nullptr ? node->t_type : l->t_type;
      return l;
    }
    // the other operand decides: its value in the operator's type
    treeFree(l);
    return operandAsResult(node, r);
  }
  if (isConst(r)) {
    warn(r);
    // Here the left operand has already run by the time the constant is reached, so it must be
    // kept: f() || 5 becomes the sequence f(), 1.
    if ((r->t_val != 0) == isOr) {
      r->t_val = isOr ? 1 : 0;
      // the value has the type of the operator, as on the left: a bit
      // constant would stand where a wider value is wanted
      if (node->t_type != nullptr) r->t_type = node->t_type;
      freeAlone(node);
      return buildtree(SEQ, l, r);
    }
    treeFree(r);
    return operandAsResult(node, l);
  }
  return node;
}

// Conversions of two bit values b1 and b2 combined by "&" or "|": the left
// conversion applied to b1 && b2 or b1 || b2; null when they are not.
CgNode *joinBitConversions(CgNode *node, CgOp connective) {
  // Bits have size 0, which is how both sources are recognised. The connective may skip its right
  // operand, so callers must first make sure that the right side has no effects. The left
  // conversion is reused as the result, and so its type is the one that survives.
  CgNode *l = node->t_left, *r = node->t_right;
  if (l->t_op != CONV || r->t_op != CONV || l->t_left == nullptr || r->t_left == nullptr ||
      nodeSize(l->t_left) != 0 || nodeSize(r->t_left) != 0)
    return nullptr;
  CgNode *both = buildtree(connective, l->t_left, r->t_left);
  nodeFree(r->t_right);
  freeAlone(r);
  l->t_left = both;
  freeAlone(node);
  return l;
}

CgNode *andRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  // The bitwise operator evaluates both sides but OP_ANDAND may skip the right one, so these
  // rewrites are allowed only when the right side has no effects.
  if (!nodeEffects(r)) {
    if (nodeSize(node) == 0) {
      // With a single-bit result only bit 0 of the constant counts; when it is set, the left
      // operand is already the answer.
      if (isConst(r) && (r->t_val & 1)) {
        treeFree(r);
        freeAlone(node);
        return l;
      }
      node->t_op = OP_ANDAND;
      cg_nodes.treeChanged = 1;
      return node;
    }
    CgNode *joined = joinBitConversions(node, OP_ANDAND);
    if (joined != nullptr) return joined;
  }
  return constantRules(node);
}

CgNode *orRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  // The compound form is kept out because it stores into its left operand, and a right side with
  // effects is kept out because OP_OROR may skip it.
  if (node->t_op == OP_OR && !nodeEffects(r)) {
    if (nodeSize(node) == 0) {
      node->t_op = OP_OROR;
      node->t_flag |= NF_QUIET;
      cg_nodes.treeChanged = 1;
      return node;
    }
    CgNode *joined = joinBitConversions(node, OP_OROR);
    if (joined != nullptr) return joined;
  }
  if (!isConst(r)) return node;
  if (isBool(node)) {
    // In a boolean, each nonzero constant means true, so b | 4 is made b | 1.
    if (r->t_val != 0 && r->t_val != 1) constRight(node, 1);
    return node;
  }
  // For the compound form the width of the target counts, since the bits beyond it are lost in the
  // store.
  uint64_t mask = node->t_op == ASOR ? maskOf(l) : maskOf(node);
  uint64_t v = static_cast<uint64_t>(r->t_val) & mask;
  if (static_cast<uint64_t>(r->t_val) != v) constRight(node, static_cast<int64_t>(v));
  if (v == 0) {
    treeFree(r);
    return operandAsResult(node, l);
  }
  // With every bit set the result no longer depends on the left operand. For a one-byte x, x |=
  // 0xFF becomes x = 0xFF, and x | 0xFF becomes the constant.
  if (v == mask && mask != 0) {
    if (node->t_op == ASOR) {
      node->t_op = ASSIGN;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // The constant node itself becomes the result, so it is detached before the operator node is
    // freed and then cast to the operator's type.
    node->t_right = nullptr;
    CgNode *typeNode = nodeNewType(node->t_type);
    r->t_flag |= NF_QUIET;
    constCast(typeNode, r, 0);
    nodeFree(typeNode);
    freeAlone(node);
    // The left value is not needed, but its side effects are: f() | 0xFF has to keep the call, so
    // it becomes a sequence ending in the constant.
    if (nodeEffects(l)) return buildtree(SEQ, l, r);
    treeFree(l);
    return r;
  }
  return node;
}

CgNode *xorRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (node->t_op == OP_XOR && (nodeIsBitClass(node) || isOneBitField(l))) {
    CgType *bit = typeFindBasic(0, ARITH_BIT);
    if (isBool(l)) node->t_left = convertTo(l, node->t_type);
    node->t_op = OP_NE;
    node->t_type = bit != nullptr ? bit : cg_types.t_bit;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (!isConst(r)) return node;
  if (!isBool(node)) {
    uint64_t mask = node->t_op == OP_ASXOR ? maskOf(l) : maskOf(node);
    uint64_t v = static_cast<uint64_t>(r->t_val) & mask;
    if (static_cast<uint64_t>(r->t_val) != v) constRight(node, static_cast<int64_t>(v));
    // Flipping every bit is a complement: for one byte, x ^ 0xFF is ~x. The compound form has to
    // store its result, so it keeps its operator.
    if (v == mask && mask != 0 && node->t_op == OP_XOR) {
      treeFree(r);
      node->t_right = nullptr;
      node->t_op = OP_COMPL;
      cg_nodes.treeChanged = 1;
      return node;
    }
  } else if (static_cast<uint64_t>(r->t_val) & ~1ull) {
    constRight(node, 1);
  }
  if (r->t_val == 0) {
    treeFree(r);
    return operandAsResult(node, l);
  }
  return node;
}

// ---------------------------------------------------------------------------
// 2. Comparisons

CgNode *equalityRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  bool eq = node->t_op == OP_EQ;
  if (isZeroConst(r) && l->t_op == OP_ADDROF && l->t_left != nullptr && l->t_left->t_op == ID) {
    CgSymbol *s = l->t_left->t_sym;
    // The address of a named object is taken to be nonzero, so comparing it with 0 has a known
    // answer. The exception is an object placed at absolute address 0, for which the answer is
    // reversed.
    bool atZero = s != nullptr && (s->s_flags & ABSADDR) && s->s_absaddr == 0;
    int64_t v = eq ? 0 : 1;
    if (atZero) v = !v;
    return nodeReplaceByConst(node, v);
  }
  if (isZeroConst(l) && isptr(r)) {
    // Moving the zero to the right lets the rule below, which looks for a pointer on the left,
    // apply on a later visit.
    swapOperands(node);
    return node;
  }
  if (isZeroConst(r) && isptr(l) && nodeSize(r) != nodeSize(l)) {
    // The zero takes over the pointer's type, so that both sides of the comparison have one size.
    // The constant is found beneath its conversions, which are then of no use.
    CgNode *z = belowConv(r);
    z->t_type = l->t_type;
    z->t_point = l->t_point;
    if (z != r) {
      CgNode *n = r;
      // Each wrapper is freed with its type node until the constant is reached. The next link is
      // read before the node is freed.
      while (n->t_op == CONV) {
        CgNode *next = n->t_left;
        if (n->t_right != nullptr) nodeFree(n->t_right);
        freeAlone(n);
        n = next;
      }
      node->t_right = z;
    }
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (l->t_op == OP_COMPL && isConst(r)) {
    // Both sides of an equality can be complemented without changing it, so ~x == c becomes x ==
    // ~c. The complement node is moved over to the constant, where it can be folded: for bytes, ~x
    // == 0xF0 turns into x == 0x0F.
    node->t_left = l->t_left;
    l->t_left = r;
    node->t_right = l;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (nodeIsBitClass(l) && !isBool(l) && isConst(r)) {
    int64_t c = r->t_val;
    // A bit can equal neither 2 nor -1, so == is always 0 here and != is always 1.
    if (c > 1 || c < 0) {
      cg_optim.pendingWarning = msg::degenerate_unsigned_comparison;
      return nodeReplaceByConst(node, eq ? 0 : 1);
    }
    // A != test is first restated as ==. b != 0 gives c = 1 and becomes b itself, while b != 1
    // gives c = 0 and becomes the negation of b.
    if (!eq) c = 1 - c;
    treeFree(r);
    freeAlone(node);
    return c == 0 ? buildtree(OP_NOT, l, nullptr) : l;
  }
  if (isOneBitField(l) && isConst(r)) {
    int64_t c = r->t_val;
    if (c >= 2 || c < 0) {
      alert_msgOnce(msg::bitfield_comparison_out_of_range);
      return nodeReplaceByConst(node, eq ? 0 : 1);
    }
    // The field is taken to hold 0 or 1, so f == 1 is the same as f != 0, and f != 1 the same as f
    // == 0. The tests for other constants come first, so that only 0 and 1 get here.
    if (c == 1) {
      node->t_op = eq ? OP_NE : OP_EQ;
      constRight(node, 0);
    }
    return node;
  }
  if (l->t_op == OP_AND && isConst(r) && isConst(l->t_right) && l->t_right->t_val == r->t_val) {
    uint64_t m = static_cast<uint64_t>(r->t_val);
    // Valid only for a mask of one bit, which m & (m - 1) tests: 8 & 7 is 0. Then (x & 8) == 8 is
    // (x & 8) != 0. With a mask of 12 the masked value could be 4, which is nonzero but not equal
    // to 12.
    if (m != 0 && (m & (m - 1)) == 0) {
      node->t_op = eq ? OP_NE : OP_EQ;
      constRight(node, 0);
    }
  }
  return node;
}

// ">" and "<=": constants move to the right, then the range ends.
CgNode *greaterRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  bool gt = node->t_op == OP_GT;
  // Mirrors the comparison: a > b becomes b < a, and a <= b becomes b >= a. The result has one of
  // the operators of lessRule, which takes over from there.
  auto swapped = [&]() {
    swapOperands(node);
    node->t_op = gt ? OP_LT : OP_GE;
    return node;
  };
  if (isConst(l) && !isConst(r)) return swapped();
  // Two operands that are both variable are swapped too, so these two operators go on only when
  // compared with a constant on the right.
  if (!isConst(r)) return swapped();
  int64_t c = r->t_val;
  if (!nodeIsSigned(l)) {
    // Nothing unsigned lies below 0, so x > 0 is x != 0 and x <= 0 is x == 0.
    if (isZeroConst(r)) {
      node->t_op = gt ? OP_NE : OP_EQ;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // No value exceeds the greatest one of the type: for an unsigned byte, x > 255 is always 0 and
    // x <= 255 always 1. The signed branch does the same with 127.
    if (static_cast<uint64_t>(c) == static_cast<uint64_t>(maxOf(l))) {
      cg_optim.pendingWarning = msg::degenerate_unsigned_comparison;
      return nodeReplaceByConst(node, gt ? 0 : 1);
    }
  } else {
    if (c == maxOf(l)) {
      cg_optim.pendingWarning = msg::degenerate_signed_comparison;
      return nodeReplaceByConst(node, gt ? 0 : 1);
    }
    // Every signed value except the least is greater than the least, so only an equality test is
    // left.
    if (c == minOf(l)) {
      node->t_op = gt ? OP_NE : OP_EQ;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  // x > 5 becomes x >= 6 and x <= 5 becomes x < 6. The greatest value of the type has returned
  // above, so c + 1 does not step past the end of the range.
  node->t_op = gt ? OP_GE : OP_LT;
  return constRight(node, c + 1);
}

// "<" and ">=": the range ends on either side.
CgNode *lessRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  bool lt = node->t_op == OP_LT;
  // The result when nothing can be smaller than the bound: "<" is then always false and ">="
  // always true.
  int64_t known = lt ? 0 : 1;
  // The signedness of the operand that is not constant chooses the branch, whichever side it
  // stands on.
  CgNode *x = isConst(l) && !isConst(r) ? r : l;
  if (!nodeIsSigned(x)) {
    if (isZeroConst(r) && !isConst(l)) {
      CgNode *z = belowConv(r);
      CgType *lt0 = typeUnqual(l->t_type), *rt0 = typeUnqual(r->t_type);
      bool enumLeft = lt0 != nullptr && lt0->t_item == T_ENUM;
      // Both operands are examined before the node is replaced. An enumeration on the left,
      // operands of different types or a zero carrying the NF_CLEAREDREAD flag give no warning.
      bool warn = !enumLeft && !(z->t_flag & NF_CLEAREDREAD) && lt0 == rt0;
      CgNode *res = nodeReplaceByConst(node, known);
      if (res->t_op == CONST) res->t_flag |= NF_QUIET;
      if (warn) cg_optim.pendingWarning = msg::degenerate_unsigned_comparison;
      return res;
    }
    // With the zero on the left, 0 < x means x != 0 and 0 >= x means x == 0.
    if (isZeroConst(l) && !isConst(r)) {
      node->t_op = lt ? OP_NE : OP_EQ;
      cg_nodes.treeChanged = 1;
      return node;
    }
    if (isConst(r) && !isConst(l)) {
      uint64_t c = static_cast<uint64_t>(r->t_val);
      // At the top of the range only one value is left out: for an unsigned byte, x < 255 is x !=
      // 255 and x >= 255 is x == 255.
      if (c == static_cast<uint64_t>(maxOf(l))) {
        node->t_op = lt ? OP_NE : OP_EQ;
        cg_nodes.treeChanged = 1;
        return node;
      }
      // The only unsigned value below 1 is 0, so x < 1 is x == 0 and x >= 1 is x != 0.
      if (c == 1) {
        node->t_op = lt ? OP_EQ : OP_NE;
        return constRight(node, 0);
      }
      return node;
    }
  } else if (isConst(r) && !isConst(l)) {
    int64_t c = r->t_val;
    // The order of the signed tests follows the range: below the least value the answer is known,
    // and at the greatest one an equality test does. For a signed byte, x < -128 is never true and
    // x < 127 is x != 127.
    if (c == minOf(l)) {
      cg_optim.pendingWarning = msg::degenerate_signed_comparison;
      return nodeReplaceByConst(node, known);
    }
    if (c == maxOf(l)) {
      node->t_op = lt ? OP_NE : OP_EQ;
      cg_nodes.treeChanged = 1;
      return node;
    }
    return node;
  }
  if (isConst(l) && !isConst(r)) {
    int64_t c = l->t_val;
    // For an unsigned byte, 255 < x can never hold and 255 >= x always does. Returning here also
    // keeps the c + 1 below inside the type.
    if (static_cast<uint64_t>(c) == static_cast<uint64_t>(maxOf(r))) {
      cg_optim.pendingWarning = msg::degenerate_unsigned_comparison;
      return nodeReplaceByConst(node, known);
    }
    // One below the top leaves a single candidate: 254 < x is 255 == x, and 254 >= x is 255 != x.
    if (static_cast<uint64_t>(c) == static_cast<uint64_t>(maxOf(r) - 1)) {
      l->t_val = c + 1;
      node->t_op = lt ? OP_EQ : OP_NE;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // c < x as x >= c + 1; c >= x as x < c + 1.
    l->t_val = c + 1;
    swapOperands(node);
    node->t_op = lt ? OP_GE : OP_LT;
    return node;
  }
  return node;
}

// ---------------------------------------------------------------------------
// 3. Additive operators

CgNode *addRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (isBitType(node)) {
    // Addition of single bits without a carry is exclusive or: 1 + 1 leaves 0, as 1 ^ 1 does.
    node->t_op = OP_XOR;
    cg_nodes.treeChanged = 1;
    return node;
  }
  DB_ASSERT(!(isptr(node) && nodeSize(node) == 1 && nodeSize(node->t_right) > 1));
  if (!nodeIsFloat(node)) {
    if (l->t_op == ID && r->t_op == ID && l->t_sym == r->t_sym && treeEqual(l, r)) {
      // x + x becomes x * 2, a form that the multiplication rules may turn into a shift. The
      // second identifier node is reused as the constant, so its symbol and pointer data must be
      // cleared.
      node->t_op = OP_MUL;
      r->t_op = CONST;
      r->t_sym = nullptr;
      r->t_val = 2;
      r->t_point = nullptr;
      r->t_pdeg = 0;
      r->t_type = typeUnqual(node->t_type);
      cg_nodes.treeChanged = 1;
      return node;
    }
    if (mach_false() != nullptr) {
      // A target that names an offset type for an address plus an offset.
    }
  }
  if (l->t_op == OP_NEG && r->t_op == OP_NEG) {
    // (-a) + (-b) becomes -(a + b) with one negation fewer. The left negation node is moved to the
    // top and the sum goes beneath it, while the right negation is freed once its operand has been
    // taken.
    node->t_left = l->t_left;
    node->t_right = r->t_left;
    freeAlone(r);
    l->t_left = node;
    l->t_type = node->t_type;
    cg_nodes.treeChanged = 1;
    return l;
  }
  // The operand is converted and not returned bare, so that the result keeps the type of the sum.
  if (isConst(r) && r->t_val == 0) return becomeConversion(node);
  return node;
}

CgNode *subRule(CgNode *node) {
  if (CgNode *known = sameObjectDifference(node)) return known;
  CgNode *l = node->t_left, *r = node->t_right;
  if (l->t_op == CONV && r->t_op == CONV && l->t_left != nullptr && r->t_left != nullptr &&
      typeCompatible(typeUnqual(l->t_type), typeUnqual(r->t_type))) {
    CgNode *p = l->t_left, *q = r->t_left;
    if (isptr(p)) {
      // Two converted pointers that share a base differ only by their offsets. In (long)(p + 4) -
      // (long)(p + 1) each p is replaced by 0, which leaves the constants 4 and 1 to be
      // subtracted. At least one side must be a sum, otherwise there is no offset to expose.
      CgNode *pb = p->t_op == OP_ADD ? p->t_left : p;
      CgNode *qb = q->t_op == OP_ADD ? q->t_left : q;
      if (pb != nullptr && qb != nullptr && treeEqual(pb, qb) && (pb != p || qb != q)) {
        // Frees the base and puts in its place a zero of the same size. A pointer without an
        // offset is its own base, so there the zero is the whole operand.
        auto zeroBase = [](CgNode *sum, CgNode *base) {
          CgNode *z = nodeNewConst(0);
          z->t_type = typeFindBasic(nodeSize(base), ARITH_UNSIGNED);
          if (z->t_type == nullptr) z->t_type = cg_types.t_int;
          treeFree(base);
          if (sum == base) return z;
          sum->t_left = z;
          return sum;
        };
        l->t_left = zeroBase(p, pb);
        r->t_left = zeroBase(q, qb);
        cg_nodes.treeChanged = 1;
        return node;
      }
    } else if (nodeSize(p) == nodeSize(node) && !isptr(q)) {
      if (nodeSize(p) != nodeSize(q)) {
        if (nodeSize(p) < nodeSize(q))
          l->t_left = convertTo(p, typeUnqual(q->t_type));
        else
          r->t_left = convertTo(q, typeUnqual(p->t_type));
      } else if (typeArith(p->t_type) == typeArith(q->t_type)) {
        CgType *convType = l->t_type;
        nodeFree(l->t_right);
        nodeFree(r->t_right);
        freeAlone(l);
        freeAlone(r);
        node->t_left = p;
        node->t_right = q;
        node->t_type = typeUnqual(p->t_type);
        return convNode(node, convType);
      }
    }
  }
  if (isBitType(node)) {
    node->t_op = OP_XOR;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (r->t_op == OP_ADD && mach_reassocOk(node)) {
    // a - (b + c) as (a - b) - c
    CgNode *b = r->t_left, *c = r->t_right;
    r->t_op = OP_SUB;
    r->t_left = l;
    r->t_right = b;
    r->t_type = node->t_type;
    node->t_left = r;
    node->t_right = c;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (l->t_op == OP_NEG) {
    // (-a) - b becomes -(a + b): the subtraction node turns into the inner sum and the negation
    // node moves to the top.
    node->t_op = OP_ADD;
    node->t_left = l->t_left;
    l->t_left = node;
    l->t_type = node->t_type;
    cg_nodes.treeChanged = 1;
    return l;
  }
  if (r->t_op == OP_NEG) {
    // Subtracting a negated value adds it, so a - (-b) becomes a + b and the negation node goes
    // away.
    node->t_op = OP_ADD;
    node->t_right = r->t_left;
    freeAlone(r);
    return node;
  }
  if (isConst(l) && !nodeIsFloat(node)) {
    uint64_t c = static_cast<uint64_t>(l->t_val) & maskOf(node);
    // Subtracting from all ones never borrows, so each bit is simply flipped. For a byte, 255 - 5
    // is 250, which is ~5.
    if (c == typeValueMask(node->t_type)) {
      treeFree(l);
      node->t_left = r;
      node->t_right = nullptr;
      node->t_op = OP_COMPL;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // c - (T)y as (T)~y needs y zero-filled: a signed y (a comparison's
    // int) widens with its sign, and ~y with it
    if (r->t_op == CONV && nodeIsUnsigned(r) && r->t_left != nullptr) {
      CgNode *y = r->t_left;
      // The constant may be all ones only for the narrower type beneath the conversion. With y an
      // unsigned byte equal to 3, 255 - (unsigned short)y is 252, and so is ~y taken in one byte
      // and then widened.
      if (c == typeValueMask(y->t_type) && nodeSize(y) != 0 &&
          (typeArith(y->t_type) == ARITH_UNSIGNED || nodeSize(y) >= nodeSize(node))) {
        CgType *type = node->t_type;
        nodeFree(r->t_right);
        freeAlone(r);
        treeFree(l);
        freeAlone(node);
        return convNode(unary(OP_COMPL, y, y->t_type), type);
      }
    }
    // Again a subtraction without borrow, now made in a byte: the operand is narrowed,
    // complemented and widened back. The identity needs an operand between 0 and 255.
    if (c == 255 && nodeByteClass(r) == 2) {
      CgType *type = node->t_type;
      CgType *byte = typeFindBasic(1, ARITH_UNSIGNED);
      treeFree(l);
      freeAlone(node);
      CgNode *x = convertTo(r, byte);
      return convNode(unary(OP_COMPL, x, byte), type);
    }
  }
  if (nodeIsSigned(node) && isConst(r)) {
    node->t_op = OP_ADD;
    // x - 5 becomes x + -5, so that signed constants are always added. The negation is made in
    // unsigned arithmetic, where the most negative value wraps round instead of overflowing. A
    // signed x - 0 also comes through here, as x + 0, and addRule removes that.
    r->t_val = static_cast<int64_t>(0 - static_cast<uint64_t>(r->t_val));
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (isConst(r) && r->t_val == 0) return becomeConversion(node);
  return node;
}

CgNode *addAssignRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (node->t_op == OP_ASSUB && nodeIsSigned(node) && isConst(r)) {
    // There is no return after this change, so the tests below see x -= 5 as x += -5.
    node->t_op = OP_ASADD;
    r->t_val = static_cast<int64_t>(0 - static_cast<uint64_t>(r->t_val));
    cg_nodes.treeChanged = 1;
  }
  if (isConst(r) && r->t_val == 0) return becomeConversion(node);
  if (isOneBitField(l) && !nodeIsFloat(r) && !isBool(l)) {
    // In one bit, adding and subtracting both flip the field exactly when the low bit of the other
    // operand is set. The carry has nowhere to go.
    node->t_op = OP_ASXOR;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (isBool(node)) {
    // A boolean holds 0 or 1, so adding c gives zero only for c = 0 or for 1 + -1. With any other
    // constant the new value is true, whatever the old one was: b += 2 is b = 1.
    bool nonZero = (isConst(r) && r->t_val != 0 && r->t_val != -1) ||
                   (r->t_op == FCONST && r->t_fval != 0.0 && r->t_fval != -1.0);
    if (node->t_op == OP_ASADD && nonZero) {
      node->t_op = ASSIGN;
      treeFree(r);
      node->t_right = nodeConstOfType(1, node->t_type);
      return node;
    }
    return boolCompoundAssign(node);
  }
  return node;
}

// ---------------------------------------------------------------------------
// 4. Multiplicative operators

bool powerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

CgNode *mulRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  // The product of two unsigned bytes is at most 255 * 255 = 65025 and fits a 2-byte word. The
  // multiplication can therefore be made in that word and only its result widened.
  if (nodeIsUnsigned(node) && nodeSize(node) > 2) {
    CgNode *a = nodeNarrowSourceDiv(l), *b = nodeNarrowSourceDiv(r);
    if (a != nullptr && b != nullptr && nodeSize(a) <= 1 && nodeSize(b) <= 1 && nodeSize(a) != 0 &&
        nodeSize(b) != 0) {
      CgType *word = typeFindBasic(2, ARITH_UNSIGNED);
      CgType *former = node->t_type;
      node->t_left = convertTo(l, word);
      node->t_right = convertTo(r, word);
      node->t_type = word;
      return convNode(node, former);
    }
  }
  if (isConst(r) && !nodeIsFloat(node)) {
    int64_t c = r->t_val;
    uint32_t csize = typeSize(r->t_type);
    // An unsigned constant with its top bit set is read as the negative number that has the same
    // bits. The 2-byte value 0xFFF8 becomes -8, and modulo 65536 a product with 0xFFF8 is the
    // negation of a product with 8.
    if (nodeIsUnsigned(r) && csize > 0 && csize < 8 &&
        (static_cast<uint64_t>(c) >> (8 * csize - 1)) & 1)
      c = static_cast<int64_t>(static_cast<uint64_t>(c) | ~sizeMask(csize));
    if (c < 0 && powerOfTwo(0 - static_cast<uint64_t>(c))) {
      CgType *type = node->t_type;
      int64_t value = r->t_val;
      CgType *rtype = r->t_type;
      // The constant is changed to its positive counterpart only for this attempt. Its value and
      // type were saved above, because both are put back when no reduction comes of it.
      r->t_val = static_cast<int64_t>(0 - static_cast<uint64_t>(c));
      if (nodeIsUnsigned(r)) r->t_type = typeFindBasic(csize == 0 ? 2 : csize, ARITH_SIGNED);
      CgNode *reduced = nodeStrengthReduce(node);
      if (reduced->t_op != OP_MUL) return unary(OP_NEG, reduced, type);
      // No shift for this product (a byte, or a byte widened to a word):
      // -(x * 8) would gain nothing, and a sum gathers it into x * -8
      // again, so the product keeps its factor.
      r->t_val = value;
      r->t_type = rtype;
    }
    // An operator that is still OP_MUL means that the reduction did not take place, and the
    // constant rules get their turn.
    if (c > 0 && powerOfTwo(static_cast<uint64_t>(c))) {
      CgNode *res = nodeStrengthReduce(node);
      if (res->t_op != OP_MUL) return res;
    }
  }
  return constantRules(node);
}

CgNode *mulAssignRule(CgNode *node) {
  CgNode *r = node->t_right;
  if (isBool(node)) {
    if (isConst(r)) {
      // Division also arrives here by way of divRule. A plain OP_DIV must not reach
      // boolCompoundAssign, whose switch accepts only assignment operators, so it goes on to the
      // rules below.
      bool toPower = (node->t_op == OP_ASMUL && r->t_val == -1) || node->t_op == OP_DIV ||
                     node->t_op == OP_ASDIV;
      if (!toPower) return boolCompoundAssign(node);
    } else {
      return node;
    }
  } else if (isConst(r) && r->t_val == 1) {
    return becomeConversion(node);
  }
  if (isConst(r) && !nodeIsFloat(node) && constBitPos(static_cast<uint64_t>(r->t_val), r) != 0) {
    CgNode *res = nodeStrengthReduce(node);
    // Either a new node or a changed operator counts as success. An untouched node goes on to the
    // constant rules, which deal with a factor or divisor of 0.
    if (res->t_op != node->t_op || res != node) return res;
    if (res->t_op != OP_ASMUL && res->t_op != OP_DIV && res->t_op != OP_ASDIV) return res;
  }
  return constantRules(node);
}

// Whether -c is a value of a signed type of the given size in bytes.
bool negationFits(int64_t c, uint32_t size) {
  // In one byte the signed range is -128 to 127, so c may run from -127 to 128: 128 negates to
  // -128, which exists, while -128 would need 128. With 8 bytes, only INT64_MIN has no negation.
  if (size == 0 || size >= 8) return c != INT64_MIN;
  int64_t least = -static_cast<int64_t>(1ull << (8 * size - 1));
  return c > least && c <= -least;
}

CgNode *divRule(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  // (-x)/c is x/(-c) only for a signed division: an unsigned negation wraps
  // round, and -c of the most negative constant has no value in the type.
  if (node->t_op == OP_DIV && l->t_op == OP_NEG && isConst(r) && nodeIsSigned(node) &&
      !nodeIsFloat(node) && negationFits(r->t_val, nodeSize(node))) {
    // the negated operand may be of the unsigned type of the same size (a
    // conversion folded into the negation): it is converted to the
    // division's type, so that the quotient stays a signed one
    CgNode *x = l->t_left;
    if (typeArith(x->t_type) != typeArith(node->t_type) || nodeSize(x) != nodeSize(node))
      x = convertTo(x, typeUnqual(node->t_type));
    // Signed division drops the fraction, so the sign can move between the operands: for x = 7,
    // (-7) / 4 and 7 / (-4) are both -1. The negation of the constant costs nothing at run time.
    node->t_left = x;
    freeAlone(l);
    r->t_val = static_cast<int64_t>(0 - static_cast<uint64_t>(r->t_val));
    cg_nodes.treeChanged = 1;
    return node;
  }
  // A divisor outside the range of the type is larger in magnitude than the dividends it meets, so
  // the quotient is 0. For a one-byte x, x / 300 becomes 0 and x /= 300 becomes x = 0.
  if (isConst(r) && !nodeIsFloat(node) && !constFitsType(CONST, r->t_val, node)) {
    if (node->t_op == OP_DIV) return nodeZero(node);
    treeFree(r);
    node->t_right = nodeConstOfType(0, typeUnqual(node->t_type));
    node->t_op = ASSIGN;
    return node;
  }
  return mulAssignRule(node);
}

CgNode *modRule(CgNode *node) {
  CgNode *r = node->t_right;
  // Only positive constants are tried here. A remainder by 0 goes on to constantRules, which
  // raises the alert.
  if (isConst(r) && !nodeIsFloat(node) && r->t_val > 0 &&
      powerOfTwo(static_cast<uint64_t>(r->t_val))) {
    CgNode *res = nodeStrengthReduce(node);
    if (res->t_op != OP_MOD && res->t_op != OP_ASMOD) return res;
  }
  return constantRules(node);
}

// ---------------------------------------------------------------------------
// 6. Shifts

// Whether the constant v has the sign bit of the signed node's type set.
bool signBitSet(CgNode *node, int64_t v) {
  uint32_t size = nodeSize(node);
  // Sizes of 0 or above 8 are ruled out first, because the shift count below would not be valid
  // for them. In a signed 2-byte type, 0x8000 >> 15 leaves 1, so its sign bit is set.
  if (nodeIsUnsigned(node) || size == 0 || size > 8) return false;
  return ((static_cast<uint64_t>(v) >> (8 * size - 1)) & 1) != 0;
}

CgNode *shiftRules(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  CgOp op = node->t_op;
  if (!isConst(r)) return node;
  int64_t c = r->t_val;
  uint32_t size = nodeSize(node);
  if (c == 0) {
    // A shift by 0 is just a conversion to the type of the node. The count node is recycled as the
    // type node that a conversion carries on its right.
    node->t_op = CONV;
    r->t_op = TYPE;
    r->t_val = 0;
    r->t_type = node->t_type;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (op == OP_SHL || (op == OP_SHR && nodeIsUnsigned(node))) {
    // All the bits have left the type: a 2-byte x << 16 is 0. A signed right shift is not
    // included, because it goes on filling with copies of the sign.
    if (c >= 8 * static_cast<int64_t>(size)) return nodeReplaceByConst(node, 0);
  }
  if (op == OP_SHL) {
    // When the count is at least the number of bits added by widening, the added sign copies are
    // all shifted out. For a 2-byte value widened to 4 bytes that starts at 16, and from there
    // widening with zeros gives the same result.
    if (l->t_op == CONV && l->t_left != nullptr && nodeIsSigned(l->t_left) &&
        nodeSize(l->t_left) < size && nodeSize(l->t_left) != 0 &&
        c >= 8 * static_cast<int64_t>(size - nodeSize(l->t_left))) {
      CgType *u = typeFindBasic(nodeSize(l->t_left), ARITH_UNSIGNED);
      if (u != nullptr) {
        l->t_left = convertTo(l->t_left, u);
        return node;
      }
    }
    // A left shift distributes over these three operators, so (x + 3) << 2 becomes (x << 2) + 12.
    // The constant comes to the outside, where other rules can reach it. The count is copied
    // because the original goes to the inner shift.
    if ((l->t_op == OP_XOR || l->t_op == OP_OR || l->t_op == OP_ADD) && isConst(l->t_right)) {
      CgNode *m = l->t_right;
      CgNode *x = l->t_left;
      CgOp inner = l->t_op;
      CgNode *shiftedConst = buildtree(OP_SHL, m, treeCopy(r));
      shiftedConst->t_type = node->t_type;
      shiftedConst = treeFoldConstants(shiftedConst);
      l->t_op = OP_SHL;
      l->t_left = x;
      l->t_right = r;
      l->t_type = node->t_type;
      node->t_op = inner;
      node->t_right = shiftedConst;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  if (op == OP_SHR && isConst(r)) {
    if (l->t_op == OP_SHL && nodeIsUnsigned(node) && isConst(l->t_right)) {
      int64_t d = l->t_right->t_val;
      DB_ASSERT(r->t_val <= UINT_MAX);
      DB_ASSERT(l->t_right->t_val <= UINT_MAX);
      CgNode *x = l->t_left;
      CgType *type = node->t_type;
      // Two opposite shifts become one shift and a mask of the bits that survive. For a 2-byte x,
      // (x << 4) >> 6 is (x >> 2) & 0x03FF, and (x << 6) >> 4 is (x << 2) & 0x0FFF. Equal counts
      // leave a shift by 0, which the rule for a zero count can remove.
      uint64_t ones = typeValueMask(x->t_type) >> c;
      CgNode *shift;
      if (c < d) {
        l->t_right->t_val = d - c;
        shift = l;
      } else {
        l->t_op = OP_SHR;
        l->t_right->t_val = c - d;
        shift = l;
      }
      treeFree(r);
      freeAlone(node);
      CgNode *mask = nodeNewConst(static_cast<int64_t>(ones));
      mask->t_type = typeUnqual(type);
      CgNode *res = buildtree(OP_AND, shift, mask);
      res->t_type = type;
      return res;
    }
    // the mask must also be non-negative in the shifted type: a signed
    // (x & 0x8000) >> 2 fills with copies of the sign bit that the mask
    // keeps, which (x >> 2) & 0x2000 would clear
    if (l->t_op == OP_AND && isConst(l->t_right) && l->t_right->t_val >= 0 &&
        !signBitSet(node, l->t_right->t_val)) {
      CgNode *x = l->t_left, *m = l->t_right;
      // The mask is shifted along with the value: (x & 0xFF0) >> 4 becomes (x >> 4) & 0xFF. The
      // count is limited to 63 because a longer shift of a 64-bit value is undefined in C++, and a
      // signed right shift may arrive with any count.
      CgNode *mshift = nodeNewConst(m->t_val >> (c < 63 ? c : 63));
      mshift->t_type = m->t_type;
      treeFree(m);
      l->t_op = OP_SHR;
      l->t_left = x;
      l->t_right = r;
      l->t_type = node->t_type;
      node->t_op = OP_AND;
      node->t_right = mshift;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  return node;
}

CgNode *shiftAssignRules(CgNode *node) {
  CgNode *r = node->t_right;
  if (!isConst(r)) return node;
  int64_t c = r->t_val;
  if (c == 0) {
    node->t_op = CONV;
    r->t_op = TYPE;
    r->t_type = node->t_type;
    cg_nodes.treeChanged = 1;
    return node;
  }
  // An unsigned right shift fills with zeros just as a left shift does, so the two share the rule
  // for counts that are too large.
  bool asShl = node->t_op == OP_ASSHL || (node->t_op == OP_ASSHR && nodeIsUnsigned(node));
  // A boolean is at most 1, and a shift to the right by one or more places leaves nothing of it.
  if (node->t_op == OP_ASSHR && isBool(node)) {
    node->t_op = ASSIGN;
    treeFree(r);
    node->t_right = nodeConstOfType(0, typeUnqual(node->t_type));
    return node;
  }
  if (asShl) {
    // For a 2-byte x, x <<= 16 moves every bit out, so it becomes x = 0 and the count node is
    // reused as that zero.
    if (c >= 8 * static_cast<int64_t>(nodeSize(node))) {
      node->t_op = ASSIGN;
      r->t_val = 0;
      r->t_type = typeUnqual(node->t_type);
      cg_nodes.treeChanged = 1;
      return node;
    }
    if (isBool(node)) {
      treeFree(r);
      node->t_right = nodeConstOfType(0, typeUnqual(node->t_type));
      return node;
    }
  }
  return node;
}

// ---------------------------------------------------------------------------
// 7. Assignment

bool addressOfConstants(CgNode *n) {
  // Looks down through conversions and sums, and both sides of a sum must qualify. This is how
  // assignRule recognises a dereferenced fixed address as a target that is as simple as a named
  // object.
  if (n == nullptr) return false;
  if (isConstLeaf(n) || mach_isConstAddr(n)) return true;
  if (n->t_op == CONV || n->t_op == OP_ADD)
    return addressOfConstants(n->t_left) && (n->t_op == CONV || addressOfConstants(n->t_right));
  return false;
}

CgOp assignForm(CgOp op) {
  switch (op) {
    case OP_MOD:
      return OP_ASMOD;
    case OP_AND:
      return ASAND;
    case OP_MUL:
      return OP_ASMUL;
    case OP_ADD:
      return OP_ASADD;
    case OP_SUB:
      return OP_ASSUB;
    case OP_DIV:
      return OP_ASDIV;
    case OP_SHL:
      return OP_ASSHL;
    case OP_SHR:
      return OP_ASSHR;
    case OP_XOR:
      return OP_ASXOR;
    case OP_OR:
      return ASOR;
    default:
      // A caller must first test DOP_FOLDASSIGN: for an operator without a compound form this
      // result would drop the operation and keep only a store.
      return ASSIGN;
  }
}

bool shiftByBytes(CgNode *n) {
  // A count that is a multiple of 8 moves whole bytes. assignRule asks this so as not to split
  // such a shift into two assignments.
  return (n->t_op == OP_SHL || n->t_op == OP_SHR) && isConst(n->t_right) &&
         n->t_right->t_val % 8 == 0;
}

CgNode *assignRule(CgNode *node) {
  CgNode *x = node->t_left, *r = node->t_right;
  bool opt = optimising();
  // Assigning an object to itself changes nothing and its value is the object. Effects on either
  // side rule this out, since each of them would have to be kept.
  if (!nodeEffects(x) && !nodeEffects(r) && treeEqual(x, r)) {
    treeFree(r);
    freeAlone(node);
    return x;
  }
  if (r->t_op == CONV && r->t_left != nullptr) {
    CgNode *y = r->t_left;
    // A conversion between integers of one size changes no bits, so storing a short through an
    // unsigned short conversion writes the same two bytes. A conversion to boolean reduces the
    // value to 0 or 1 and cannot be dropped, and floats and pointers are left alone.
    if (nodeSize(y) == nodeSize(node) && !nodeIsFloat(node) && !nodeIsFloat(y) && !isBool(r) &&
        !isptr(node) && !isptr(r)) {
      nodeFree(r->t_right);
      freeAlone(r);
      node->t_right = y;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // (an integer conversion of the same size over an integer one: not a
    // float's, which changes every byte)
    if (opt && y->t_op == CONV && y->t_left != nullptr && nodeSize(y) == nodeSize(r) &&
        !nodeIsFloat(r) && !nodeIsFloat(node) &&
        (typeArith(y->t_type) == ARITH_SIGNED) == (typeArith(y->t_left->t_type) == ARITH_SIGNED) &&
        (nodeIsSigned(y) || nodeIsUnsigned(y)) &&
        (nodeIsSigned(y->t_left) || nodeIsUnsigned(y->t_left))) {
      nodeFree(r->t_right);
      freeAlone(r);
      node->t_right = y;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  if (x->t_op == BITFIELD && x->t_bitfield != nullptr && isConst(r)) {
    uint32_t w = x->t_bitfield->s_bitwidth;
    uint32_t limit = longLongEnabled() ? 64 : 32;
    // Only the low bits of the constant reach the field: storing 9 in a field of 3 bits stores 9 &
    // 7 = 1. The limit keeps the shift below 64 places.
    if (w < limit) {
      uint64_t mask = (1ull << w) - 1;
      uint64_t v = static_cast<uint64_t>(r->t_val);
      if (v & ~mask) {
        r->t_val = static_cast<int64_t>(v & mask);
        cg_nodes.treeChanged = 1;
        if (cg_run.warningLevel < 1)
          cg_optim.pendingWarning = msg::constant_truncated_when_assigned_to_bitfield;
        return node;
      }
    }
  }
  if (!opt) return node;
  bool plainTarget = x->t_op == ID || (x->t_op == STAR && addressOfConstants(x->t_left));
  if (plainTarget && !opIsLeaf(r->t_op) && opIsBinary(r->t_op) &&
      (dopetab[r->t_op] & DOP_FOLDASSIGN) && !nodeOperandsOverlap(r)) {
    // A compound right shift fills according to the signedness of its target. When the original
    // shift was made with the other signedness, x = x >> y and x >>= y can give different results.
    bool shiftMismatch = r->t_op == OP_SHR && (nodeIsSigned(r) != nodeIsSigned(x));
    if (!shiftMismatch && treeEqual(r->t_left, x) && !nodeEffects(x)) {
      CgNode *y = r->t_right;
      treeFree(r->t_left);
      // x = x + y becomes x += y. The copy of x inside the expression is freed and x is then
      // evaluated once, which is why it must have no effects of its own.
      node->t_op = assignForm(r->t_op);
      freeAlone(r);
      node->t_right = y;
      node->t_need = y->t_need + 1;
      cg_nodes.treeChanged = 1;
      return node;
    }
    // With a commutative operator the target may also be the second operand: x = y + x becomes x
    // += y as well.
    if (!shiftMismatch && (dopetab[r->t_op] & DOP_COMMUTATIVE) && treeEqual(r->t_right, x) &&
        !nodeEffects(x)) {
      CgNode *y = r->t_left;
      treeFree(r->t_right);
      node->t_op = assignForm(r->t_op);
      freeAlone(r);
      node->t_right = y;
      node->t_need = y->t_need + 1;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  // (not for a volatile x, which would be written its intermediate value,
  // and not when b calls a function, which may read x before b is done:
  // it would see the intermediate value too)
  if (!nodeIsSimple(r) && opIsBinary(r->t_op) && (dopetab[r->t_op] & DOP_FOLDASSIGN) &&
      r->t_op != COMMA && mach_worthTemp(r) && r->t_need > 2 && !nodeEffects(x) &&
      !(typeQualBits(x->t_type) & QUAL_VOLATILE) && !nodeOperandsOverlap(node) &&
      !treeHasCall(r->t_right) && !shiftByBytes(r) &&
      !(r->t_op == OP_SHR && nodeIsSigned(r) != nodeIsSigned(x))) {
    // x = a op b as x = a; x op= b
    CgNode *a = r->t_left, *b = r->t_right;
    CgOp form = assignForm(r->t_op);
    // The target now appears in two assignments, so it is copied here and the original node stays
    // the target of the second one. The sequence makes sure that a is stored before b is combined
    // with it.
    CgNode *first = buildtree(ASSIGN, treeCopy(x), a);
    freeAlone(r);
    node->t_op = form;
    node->t_right = b;
    node->t_need = b->t_need + 1;
    CgNode *seq = buildtree(SEQ, first, node);
    seq->t_need = node->t_need + 1;
    return seq;
  }
  // x = ~x is the same as x ^= -1, as every bit is flipped.
  if (r->t_op == OP_COMPL && treeEqual(r->t_left, x) && !nodeEffects(x)) {
    treeFree(r);
    node->t_op = OP_ASXOR;
    node->t_right = nodeConstOfType(-1, typeUnqual(node->t_type));
    return node;
  }
  if (nodeIsUnsigned(x) && !nodeEffects(x) &&
      (r->t_op == OP_OR || r->t_op == OP_XOR || r->t_op == OP_ADD)) {
    CgNode *a = r->t_left, *b = r->t_right;
    if (a->t_op == OP_SHR && b->t_op == OP_SHL) std::swap(a, b);
    if (a->t_op == OP_SHL && b->t_op == OP_SHR && isConst(a->t_right) && isConst(b->t_right) &&
        a->t_right->t_val + b->t_right->t_val == 8 * static_cast<int64_t>(nodeSize(x)) &&
        treeEqual(nodeStripSameConv(a->t_left), x) && treeEqual(nodeStripSameConv(b->t_left), x)) {
      // The smaller count gives the direction: shifts of 3 left and 5 right become a left rotation
      // by 3. When the counts are equal, the shift written first decides.
      bool leftKept = a->t_right->t_val <= b->t_right->t_val;
      if (a->t_right->t_val == b->t_right->t_val) leftKept = r->t_left == a;
      CgNode *kept = leftKept ? a : b;
      // Read before the expression is freed, since the count belongs to that tree.
      int64_t count = kept->t_right->t_val;
      treeFree(r);
      node->t_op = leftKept ? CgOp{OP_ROTL} : CgOp{ASRROTATE};
      CgNode *k = nodeNewConst(count);
      k->t_type = typeFindBasic(1, ARITH_UNSIGNED);
      node->t_right = k;
      return node;
    }
  }
  return node;
}

// ---------------------------------------------------------------------------
// 11. Other operators

CgNode *sequenceRule(CgNode *node) {
  // The value of the left operand is thrown away, so each round strips one operator or leaf that
  // only computes a value. What remains on the left is there for its effects.
  for (;;) {
    CgNode *l = node->t_left;
    if (l == nullptr) return node;
    if ((dopetab[l->t_op] & DOP_EFFECT) || (typeQualBits(l->t_type) & QUAL_VOLATILE)) break;
    if (opIsLeaf(l->t_op)) {
      CgNode *r = node->t_right;
      treeFree(l);
      freeAlone(node);
      // The right operand takes the place of the whole sequence. If it is a sequence itself, the
      // loop goes on with it, so a chain of useless operands disappears in one call.
      if (r->t_op != SEQ && r->t_op != OP_ARGSEQ) return r;
      node = r;
      continue;
    }
    if (l->t_op == OP_ADDROF && l->t_left != nullptr) {
      // an address reads nothing of its object: of an object by name
      // nothing is left, of an object through a pointer the pointer
      CgNode *x = l->t_left;
      if (opIsLeaf(x->t_op)) {
        CgNode *r = node->t_right;
        treeFree(l);
        freeAlone(node);
        cg_nodes.treeChanged = 1;
        if (r->t_op != SEQ && r->t_op != OP_ARGSEQ) return r;
        node = r;
        continue;
      }
      if (x->t_op == STAR && x->t_left != nullptr) {
        node->t_left = x->t_left;
        freeAlone(x);
        freeAlone(l);
        cg_nodes.treeChanged = 1;
        continue;
      }
    }
    if (!opIsBinary(l->t_op)) {
      // An operator with a single operand and no effect of its own is dropped, and its operand is
      // looked at next.
      node->t_left = l->t_left;
      freeAlone(l);
      continue;
    }
    CgNode *a = l->t_left, *b = l->t_right;
    // One side of the operator is a leaf with nothing to do, so only the other one is kept: 3 +
    // f() comes down to f().
    if (opIsLeaf(a->t_op)) {
      node->t_left = b;
      treeFree(a);
      freeAlone(l);
      continue;
    }
    if (opIsLeaf(b->t_op)) {
      node->t_left = a;
      treeFree(b);
      freeAlone(l);
      continue;
    }
    bool sequencePoint = (dopetab[l->t_op] & DOP_SEQUENCED) != 0;
    if (!sequencePoint) {
      if (l->t_op != SEQ) {
        // Both operands still have to be evaluated but their combination is not wanted, so the
        // operator itself becomes a sequence.
        l->t_op = SEQ;
        cg_nodes.treeChanged = 1;
      }
      break;
    }
    // For an operator that orders its operands, the right one can go when it has no effects, and
    // the operator with it. If it does have effects, the left side still decides whether it runs,
    // and the node must stay.
    if (!nodeEffects(b)) {
      node->t_left = a;
      treeFree(b);
      freeAlone(l);
      continue;
    }
    break;
  }
  CgNode *l = node->t_left;
  // Since the value is unused, only the change to the object matters, and the compound assignment
  // makes the same change. The operands stay where they are.
  if (l->t_op == OP_INCR) {
    l->t_op = OP_ASADD;
    cg_nodes.treeChanged = 1;
  } else if (l->t_op == OP_DECR) {
    l->t_op = OP_ASSUB;
    cg_nodes.treeChanged = 1;
  }
  return node;
}

CgNode *conditionalRule(CgNode *node) {
  CgNode *c = node->t_left, *colon = node->t_right;
  DB_ASSERT(colon->t_op == COLON);
  if (colon->t_op != COLON) return node;
  if (isConst(c)) {
    if (cg_run.warningLevel < 0 && !(c->t_flag & NF_QUIET))
      cg_optim.pendingWarning = msg::constant_left_operand_to_operator;
    // The arm that is not chosen would never run, so it is freed along with any side effects in
    // it.
    CgNode *keep = c->t_val != 0 ? colon->t_left : colon->t_right;
    CgNode *drop = c->t_val != 0 ? colon->t_right : colon->t_left;
    treeFree(drop);
    freeAlone(colon);
    nodeFree(c);
    freeAlone(node);
    return keep;
  }
  CgNode *a = colon->t_left, *b = colon->t_right;
  if (nodeIsSimple(b) && nodeIsSimple(a) && isConst(belowConv(a)) && isConst(belowConv(b))) {
    int64_t va = belowConv(a)->t_val, vb = belowConv(b)->t_val;
    // c ? 1 : 0 becomes c converted to the result type, and c ? 0 : 1 becomes the converted
    // negation. This counts on a condition that itself yields 0 or 1.
    if ((va == 1 && vb == 0) || (va == 0 && vb == 1)) {
      CgType *type = node->t_type;
      treeFree(a);
      treeFree(b);
      colon->t_left = colon->t_right = nullptr;
      CgNode *value = va == 1 ? c : treeOptimize(buildtree(OP_NOT, c, nullptr));
      // The COLON node is reused as the type node of the new conversion. Its arms were freed and
      // unlinked before that.
      colon->t_op = TYPE;
      colon->t_type = type;
      freeAlone(node);
      return buildtree(CONV, value, colon);
    }
  }
  // Choosing between two loads becomes one load through the chosen pointer: c ? *p : *q is *(c ? p
  // : q). The pointers must agree in size and qualifiers to share a single conditional.
  if (a->t_op == STAR && b->t_op == STAR && a->t_left != nullptr && b->t_left != nullptr &&
      isptr(a->t_left) && isptr(b->t_left) && nodeSize(a->t_left) == nodeSize(b->t_left) &&
      typeQualBits(a->t_left->t_type) == typeQualBits(b->t_left->t_type)) {
    CgNode *p = a->t_left, *q = b->t_left;
    CgType *type = node->t_type;
    freeAlone(a);
    freeAlone(b);
    freeAlone(colon);
    freeAlone(node);
    CgNode *choice = buildtree(OP_COND, c, buildtree(COLON, p, q));
    CgNode *star = buildtree(STAR, choice, nullptr);
    star->t_type = type;
    return star;
  }
  return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// 8. Linear terms

namespace {

// Flattens a sum into terms with coefficients and takes the tree apart as it goes, so the caller
// must not use the root afterwards. For a - (b + 3) * 2 it records a with 1, b with -2 and 3 with
// -2. Coefficients are combined in unsigned arithmetic so that they wrap round instead of
// overflowing.
void collectTerms(CgNode *tree, int64_t k) {
  CgOp op = tree->t_op;
  // Operands of different sizes make one term (a shift count is always a
  // byte and a factor may be narrower: those still scale).
  bool differ = (op == OP_ADD || op == OP_SUB) && nodeSize(tree->t_left) != nodeSize(tree->t_right);
  if (!nodeIsFloat(tree) && !differ) {
    if (op == OP_ADD || op == OP_SUB) {
      CgNode *l = tree->t_left, *r = tree->t_right;
      freeAlone(tree);
      collectTerms(l, k);
      collectTerms(r, op == OP_ADD ? k : static_cast<int64_t>(0 - static_cast<uint64_t>(k)));
      return;
    }
    if (op == OP_NEG) {
      CgNode *l = tree->t_left;
      freeAlone(tree);
      collectTerms(l, static_cast<int64_t>(0 - static_cast<uint64_t>(k)));
      return;
    }
    if ((op == OP_MUL || op == OP_SHL) && tree->t_right != nullptr) {
      CgNode *f = tree->t_right;
      // The factor is folded first, since a constant hidden under a conversion could not be taken
      // into the coefficient.
      if (f->t_op == CONV) f = tree->t_right = convFold(f);
      if (f->t_op == CONST && (op == OP_MUL || (f->t_val >= 0 && f->t_val < 63))) {
        uint64_t factor = op == OP_MUL ? static_cast<uint64_t>(f->t_val) : 1ull << f->t_val;
        CgNode *l = tree->t_left;
        treeFree(f);
        freeAlone(tree);
        collectTerms(l, static_cast<int64_t>(static_cast<uint64_t>(k) * factor));
        return;
      }
    }
  }
  // Whatever cannot be opened up is one term. The growing serial number records the order in which
  // terms were found and breaks ties in the sort.
  cg_optim.terms.push_back({tree, k, ++cg_optim.termSerial});
}

bool termSimple(CgNode *tree) {
  CgNode *n = belowConv(tree);
  return isConstLeaf(n) || mach_isConstAddr(n);
}

// Pointers come first, and within each group the terms that are not constant come before the
// simple ones, then larger coefficients before smaller. A sum thus tends to start from an added
// term and not from a negated one.
bool termBefore(const CgTerm &a, const CgTerm &b) {
  bool pa = isptr(a.tree), pb = isptr(b.tree);
  if (pa != pb) return pa;
  bool sa = termSimple(a.tree), sb = termSimple(b.tree);
  if (sa != sb) return !sa;
  if (a.coef != b.coef) return a.coef > b.coef;
  return a.serial < b.serial;
}

}  // namespace

namespace {

// The sum of two terms.  A negated operand of the sum is turned into a
// subtraction in place, as the constant folder turns "x + -y" and "-x + y",
// so that the folder does not change the rebuilt sum again (each change
// starts another optimiser pass, without end).
CgNode *addTerm(CgNode *sum, CgNode *term) {
  CgNode *node = buildtree(OP_ADD, sum, term);
  if (node->t_op != OP_ADD) return node;
  CgNode *l = node->t_left, *r = node->t_right;
  // An address less an offset (&d[4 - i]) is folded in the same way: the
  // address stays on the left.
  if (r != nullptr && r->t_op == OP_NEG) {
    node->t_op = OP_SUB;
    node->t_right = r->t_left;
    freeAlone(r);
  } else if (l != nullptr && l->t_op == OP_NEG && !isptr(node)) {
    node->t_op = OP_SUB;
    node->t_left = r;
    node->t_right = l->t_left;
    freeAlone(l);
  }
  return node;
}

// A term of a sum scaled by its coefficient.  In an address sum, an
// unsigned term scaled by a negative factor is a negative offset: a[3 - i]
// leaves -i * size once the constant is taken out, and that offset must be
// sign-extended when it is narrower than the address, so the product is
// made in the signed type of the term's size (the same bits in its width).
CgNode *scaledTerm(CgNode *term, int64_t coef, bool addressSum) {
  uint32_t size = nodeSize(term);
  // The 8-byte case is left out because an offset that wide has no further extension ahead of it.
  if (addressSum && coef < 0 && !isptr(term) && nodeIsUnsigned(term) && size > 0 && size < 8)
    if (CgType *signedType = typeFindBasic(size, ARITH_SIGNED)) term = convertTo(term, signedType);
  return nodeMulByConst(term, coef);
}

}  // namespace

// Takes a sum apart, joins equal terms and builds it again: 3 * x + 5 - x + 2 has the terms 3x,
// -x, 5 and 2 and becomes x * 2 + 7. The given tree is used up, so its type and pointer data are
// copied before the terms are collected.
CgNode *linearTerms(CgNode *node) {
  if (nodeIsFloat(node)) return node;
  // Rebuilding marks the tree as changed even when the outcome is the same as before. The flag is
  // put back once the sum is built, or the optimiser would keep starting new passes.
  uint8_t saved = cg_nodes.treeChanged;
  CgType *type = node->t_type;
  CgPoint *point = node->t_point;
  bool addressSum = isptr(node);
  uint32_t pdeg = node->t_pdeg;
  std::vector<CgTerm> &terms = cg_optim.terms;
  terms.clear();
  collectTerms(node, 1);
  std::stable_sort(terms.begin(), terms.end(), termBefore);
  for (size_t i = 0; i < terms.size(); ++i) {
    // Equal terms with effects are not joined: f() - f() has to call f twice.
    if (!nodeEffects(terms[i].tree)) {
      for (size_t j = i + 1; j < terms.size();) {
        if (treeEqual(terms[i].tree, terms[j].tree)) {
          terms[i].coef = static_cast<int64_t>(static_cast<uint64_t>(terms[i].coef) +
                                               static_cast<uint64_t>(terms[j].coef));
          treeFree(terms[j].tree);
          terms.erase(terms.begin() + static_cast<ptrdiff_t>(j));
        } else {
          ++j;
        }
      }
      if (terms[i].coef == 0) {
        treeFree(terms[i].tree);
        terms.erase(terms.begin() + static_cast<ptrdiff_t>(i));
        // The next term has moved into this position. At i = 0 the unsigned index wraps round and
        // the increment of the loop brings it back to 0.
        --i;
      }
    }
  }
  CgNode *sum;
  if (terms.empty()) {
    sum = nodeNewConst(0);
    sum->t_type = typeUnqual(type);
  } else {
    // The constant part gathered into the first simple term.
    for (size_t i = 0; i < terms.size(); ++i) {
      if (!termSimple(terms[i].tree)) continue;
      // The coefficient is worked into the tree and then set to 1, so that the final loop does not
      // scale the gathered constant a second time.
      terms[i].tree = scaledTerm(terms[i].tree, terms[i].coef, addressSum);
      terms[i].coef = 1;
      for (size_t j = i + 1; j < terms.size();) {
        if (termSimple(terms[j].tree)) {
          CgNode *scaled = scaledTerm(terms[j].tree, terms[j].coef, addressSum);
          terms[i].tree = buildtree(OP_ADD, terms[i].tree, scaled);
          terms.erase(terms.begin() + static_cast<ptrdiff_t>(j));
        } else {
          ++j;
        }
      }
      terms[i].tree = treeFoldConstants(terms[i].tree);
      break;
    }
    // When every term but the constant is subtracted, the sum starts from
    // the constant, (c - a) - b, and without a constant it is the
    // negation of the sum, -(a + b).  Built from -a, the sum would be
    // -a - b, which the rule of "-" turns into -(a + b), and the terms
    // gathered from that (in this sum or in one around it) give -a - b
    // again, at every pass.
    bool negated = false;
    if (!addressSum && terms.size() > 1 && terms[0].coef < 0) {
      if (termSimple(terms.back().tree)) {
        // Brings the constant from the end to the front, so that the terms -a, -b, c are added in
        // the order c, -a, -b.
        std::rotate(terms.begin(), terms.end() - 1, terms.end());
      } else {
        negated = true;
        for (CgTerm &t : terms) t.coef = static_cast<int64_t>(0 - static_cast<uint64_t>(t.coef));
      }
    }
    sum = scaledTerm(terms[0].tree, terms[0].coef, addressSum);
    for (size_t i = 1; i < terms.size(); ++i) {
      CgNode *t = scaledTerm(terms[i].tree, terms[i].coef, addressSum);
      CgNode *s = addTerm(sum, t);
      if (isptr(t) && !isptr(sum)) s->t_type = t->t_type;
      // (a subtraction keeps its operands in their order)
      sum = s->t_op == OP_ADD ? nodeCanonOrder(s) : s;
    }
    if (negated) sum = buildtree(OP_NEG, sum, nullptr);
  }
  terms.clear();
  cg_nodes.treeChanged = saved;
  // The flag has already been restored, so a change made by this last fold still counts.
  sum = treeFoldConstants(sum);
  CgType *sized = typeSizedForPoint(type, sum->t_point);
  uint8_t arith = typeArith(sized);
  if (sum->t_op == CONST && !typeIsKind(sized, T_PTR) &&
      (arith == ARITH_SIGNED || arith == ARITH_UNSIGNED)) {
    // A sum that folded to a constant in its terms' type (30u + -x is
    // 0xBC8CF19C as unsigned) takes the value in the sum's own type, not
    // only its name: as a signed long that is negative.
    CgNode *t = nodeNewType(sized);
    // The cast runs with the quiet flag set, and afterwards the flag returns to what it was on
    // this constant.
    uint32_t quiet = sum->t_flag & NF_QUIET;
    sum->t_flag |= NF_QUIET;
    constCast(t, sum, 0);
    sum->t_flag = (sum->t_flag & ~NF_QUIET) | quiet;
    nodeFree(t);
  } else {
    sum->t_type = sized;
  }
  // Rebuilding can lose the pointer data of the original sum. It is restored only when the result
  // is still a pointer and has none of its own.
  if (sum->t_point == nullptr && point != nullptr && isptr(sum)) {
    sum->t_point = point;
    sum->t_pdeg = pdeg;
  }
  return sum;
}

// ---------------------------------------------------------------------------
// 9. Pointer offsets

CgNode *pointerOffset(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  // Applies only to a pointer on the left with an offset on the right; a difference of two
  // pointers is left as it is.
  if (l == nullptr || r == nullptr || !isptr(l) || isptr(r)) return node;
  if (isConst(r) && nodeSize(r) == nodeSize(l)) return node;
  CgType *offset;
  if (belowConv(r)->t_op == CALL) {
    offset = typeFindBasic(nodeSize(l), ARITH_SIGNED);
  } else {
    offset = nodeOffsetType(l, ARITH_SIGNED);
    if (r->t_op == ID && r->t_sym != nullptr) r->t_sym->s_flags |= SF_INDIRECT;
  }
  // Offsets are only ever narrowed here. One that already fits the offset type keeps its own type
  // and size.
  if (offset != nullptr && nodeSize(r) > typeSize(offset)) node->t_right = convertTo(r, offset);
  return node;
}

// ---------------------------------------------------------------------------
// 10. Compound assignment to a boolean lvalue

CgNode *boolCompoundAssign(CgNode *node) {
  // A compound assignment to a boolean is spelled out as b = (T)b op (T)e != 0. Computing in T
  // matters: with b = 1, b += 2 gives 3, which is nonzero and stored as 1.
  CgOp plain;
  switch (node->t_op) {
    case OP_ASMOD:
      plain = OP_MOD;
      break;
    case OP_ASMUL:
      plain = OP_MUL;
      break;
    case OP_ASADD:
      plain = OP_ADD;
      break;
    case OP_ASSUB:
      plain = OP_SUB;
      break;
    case OP_ASDIV:
      plain = OP_DIV;
      break;
    case OP_ASSHL:
      plain = OP_SHL;
      break;
    default:
      DB_ASSERT(false);
      return node;
  }
  CgNode *b = node->t_left, *e = node->t_right;
  // The arithmetic uses the type of the right operand, or int when that is a boolean too.
  CgType *T = isBool(e) ? cg_types.t_int : typeUnqual(e->t_type);
  CgType *btype = b->t_type;
  // Places the right operand itself, not a copy, in the new expression, so it may be called only
  // once for each assignment. Each of the two paths below does so.
  auto newValue = [&](CgNode *old) {
    CgNode *value = buildtree(plain, convertTo(old, T), convertTo(e, T));
    value->t_type = T;
    CgNode *ne = buildtree(OP_NE, value, nodeConstOfType(0, T));
    return convNode(ne, btype);
  };
  if (!nodeEffects(b)) {
    // A target without effects can be evaluated twice: the copy is read and the original is
    // written.
    CgNode *value = newValue(treeCopy(b));
    node->t_op = ASSIGN;
    node->t_right = value;
    cg_nodes.treeChanged = 1;
    return node;
  }
  DB_ASSERT(b->t_op == STAR || b->t_op == MEMBER || b->t_op == BITFIELD);
  CgNode *star = b->t_op == BITFIELD ? b->t_left : b;
  if (star == nullptr || star->t_op != STAR || cg_run.curFunc == nullptr) return node;
  // A target such as *p++ may be evaluated only once. Its address goes into one temporary and the
  // old value into another, and the result is the sequence t1 = address, t2 = *t1, *t1 = new
  // value.
  CgNode *address = star->t_left;
  CgSymbol *t1 = reuseNodeTempVar(cg_run.curFunc, address);
  CgNode *storeAddr = buildtree(ASSIGN, nodeNewId(t1), address);
  // Must come before the copy on the next line, so that the copy reads through the temporary
  // instead of repeating the effects of the address.
  star->t_left = nodeNewId(t1);
  CgNode *oldRead = treeCopy(b);
  CgSymbol *t2 = reuseNodeTempVar(cg_run.curFunc, oldRead);
  CgNode *storeOld = buildtree(ASSIGN, nodeNewId(t2), oldRead);
  CgNode *value = newValue(nodeNewId(t2));
  node->t_op = ASSIGN;
  node->t_right = value;
  cg_nodes.treeChanged = 1;
  return buildtree(SEQ, storeAddr, buildtree(SEQ, storeOld, node));
}

// ---------------------------------------------------------------------------
// The dispatch

CgNode *operatorRules(CgNode *node) {
  // A rule may free the node it is given and return another, so the caller has to put the returned
  // pointer in place of the old one.
  switch (node->t_op) {
    case OP_NOT:
      return nodeNegateLogical(node);
    case OP_COMPL:
      if (nodeIsBitClass(node->t_left)) {
        // The complement of a single bit is its logical negation, so both operators end in the
        // same helper.
        node->t_op = OP_NOT;
        cg_nodes.treeChanged = 1;
        return nodeNegateLogical(node);
      }
      return node;
    case OP_ANDAND:
    case OP_OROR:
      return logicalConstant(node);
    case OP_AND:
    case ASAND:
      return node->t_op == OP_AND ? andRule(node) : constantRules(node);
    case OP_OR:
    case ASOR:
      return orRule(node);
    case OP_XOR:
    case OP_ASXOR:
      return xorRule(node);
    case OP_EQ:
    case OP_NE:
      return equalityRule(node);
    case OP_GT:
    case OP_LE:
      return greaterRule(node);
    case OP_LT:
    case OP_GE:
      return lessRule(node);
    case OP_ADD:
      return addRule(node);
    case OP_UPLUS: {
      CgNode *x = node->t_left;
      freeAlone(node);
      return x;
    }
    case OP_SUB:
      return subRule(node);
    case OP_ASADD:
    case OP_ASSUB:
      return addAssignRule(node);
    case OP_MUL:
      return mulRule(node);
    case OP_DIV:
    case OP_ASDIV:
      return divRule(node);
    case OP_ASMUL:
      return mulAssignRule(node);
    case OP_MOD:
    case OP_ASMOD:
      return modRule(node);
    case OP_SHL:
    case OP_SHR:
      return shiftRules(node);
    case OP_ASSHL:
    case OP_ASSHR:
      return shiftAssignRules(node);
    case ASSIGN:
      return assignRule(node);
    case OP_HASH: {
      CgNode *x = node->t_left;
      CgType *t = x->t_type;
      // Looks through functions, arrays and qualifiers to the type beneath. Only when that is a
      // basic type is the node passed on to be replaced.
      while (t != nullptr && (t->t_item == T_FTN || t->t_item == T_ARRAY || t->t_item == T_QUAL))
        t = t->t_sub;
      if (t == nullptr || t->t_item != T_BASIC) return node;
      return sizeofToConst(node);
    }
    case CBRANCH:
    case OP_JUMP:
      if (node->t_left != nullptr && node->t_left->t_op == SEQ) {
        // A sequence under a jump is lifted out: the jump on (a, b) becomes a followed by the jump
        // on b. The jump then sees only the value it depends on, and a still runs first.
        CgNode *s = node->t_left;
        CgNode *a = s->t_left;
        node->t_left = s->t_right;
        freeAlone(s);
        return buildtree(SEQ, a, node);
      }
      return node;
    case 14:
    case 15:
    case 16:
    case 17:
      if (node->t_left != nullptr && node->t_left->t_op == EMPTY) {
        CgNode *x = node->t_left;
        freeAlone(node);
        return x;
      }
      return node;
    case FORCE: {
      CgNode *c = node->t_left;
      if (c != nullptr && c->t_op == CONV && c->t_left != nullptr) {
        CgNode *y = c->t_left;
        // Between integers of one size the conversion changes no bits, so it is dropped and the
        // node takes the type of the operand beneath.
        if (nodeSize(y) == nodeSize(node) && !nodeIsFloat(node) && !nodeIsFloat(y) &&
            !isptr(node) && !isptr(c)) {
          nodeFree(c->t_right);
          freeAlone(c);
          node->t_left = y;
          node->t_type = y->t_type;
          cg_nodes.treeChanged = 1;
        }
      }
      return node;
    }
    case SEQ:
    case OP_ARGSEQ:
      return sequenceRule(node);
    case OP_COND:
      return conditionalRule(node);
    case ID:
      mach_noteSetjmp(node->t_sym);
      return node;
    case BITFIELD:
      if (node->t_bitfield != nullptr && node->t_bitfield->s_bitwidth == 8) {
        CgNode *x = node->t_left;
        freeAlone(node);
        return x;
      }
      return node;
    default:
      return node;
  }
}
