// optim: the tree optimiser's general rules, tried in a fixed order on every
// node of a statement tree (the driver applies them bottom-up), its shared
// rewrites (constants in place of nodes, operand order and
// re-association, strength reduction, logical negation) and tests, and the
// constant folder.  Constants are folded as the target computes them: in
// unsigned 64-bit arithmetic reduced to the node's width, with no shift,
// division or overflow that the host would leave undefined.
#include "cg_optim.h"

#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_build.h"
#include "cg_emit.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_storage.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "cg_type.h"
#include "mach.h"

CgOptimState cg_optim;

namespace {

// The value of a constant as an unsigned number of its type's width.
uint64_t unsignedValue(const CgNode *n) {
  uint32_t size = typeSize(n->t_type);
  uint64_t v = static_cast<uint64_t>(n->t_val);
  return size == 0 || size >= 8 ? v : v & sizeMask(size);
}

// A value sign-extended from a width in bytes.
int64_t signExtend(uint64_t v, uint32_t size) {
  if (size == 0 || size >= 8) return static_cast<int64_t>(v);
  uint64_t mask = sizeMask(size);
  v &= mask;
  if (v & (1ull << (8 * size - 1))) v |= ~mask;
  return static_cast<int64_t>(v);
}

// ---------------------------------------------------------------------------
// The constant folder's arithmetic

struct FoldResult {
  bool folded;
  int64_t value;
  bool isFloat;
  double fvalue;
};

uint64_t shiftLeft(uint64_t v, uint64_t n) { return n >= 64 ? 0 : v << n; }

uint64_t shiftRightLogical(uint64_t v, uint64_t n) { return n >= 64 ? 0 : v >> n; }

int64_t shiftRightArith(int64_t v, uint64_t n) {
  if (n >= 64) return v < 0 ? -1 : 0;
  return v >> n;
}

FoldResult foldInteger(CgNode *node, CgNode *l, CgNode *r) {
  FoldResult res{true, 0, false, 0};
  CgOp op = node->t_op;
  bool uns = nodeIsUnsigned(l) || (r != nullptr && !(dopetab[op] & DOP_SHIFT) &&
                                   nodeIsUnsigned(r) && nodeSize(r) >= nodeSize(l));
  int64_t a = l->t_val, b = r != nullptr ? r->t_val : 0;
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  if (uns) {
    ua = unsignedValue(l);
    if (r != nullptr) ub = unsignedValue(r);
  }
  switch (op) {
    case OP_NOT:
      res.value = a == 0;
      break;
    case OP_NEG:
      res.value = static_cast<int64_t>(0 - ua);
      break;
    case OP_COMPL:
      res.value = static_cast<int64_t>(~ua);
      break;
    case OP_ADD:
      res.value = static_cast<int64_t>(ua + ub);
      break;
    case OP_SUB:
      res.value = static_cast<int64_t>(ua - ub);
      break;
    case OP_MUL:
      res.value = static_cast<int64_t>(ua * ub);
      break;
    case OP_AND:
      res.value = static_cast<int64_t>(ua & ub);
      break;
    case OP_OR:
      res.value = static_cast<int64_t>(ua | ub);
      break;
    case OP_XOR:
      res.value = static_cast<int64_t>(ua ^ ub);
      break;
    case OP_SHL:
      res.value = static_cast<int64_t>(shiftLeft(ua, ub));
      break;
    case OP_SHR:
      if (uns && nodeIsSigned(node))
        res.value = shiftRightArith(signExtend(ua, nodeSize(l)), ub);
      else if (uns)
        res.value = static_cast<int64_t>(shiftRightLogical(ua, ub));
      else
        res.value = shiftRightArith(a, ub);
      break;
    case OP_DIV:
    case OP_MOD:
      if ((uns ? ub : static_cast<uint64_t>(b)) == 0) {
        alert_msg(msg::divide_by_zero_743);
        res.value = a;
      } else if (uns) {
        res.value = static_cast<int64_t>(op == OP_DIV ? ua / ub : ua % ub);
      } else if (b == -1) {
        // The most negative value divided by -1 wraps instead of trapping.
        res.value = op == OP_DIV ? static_cast<int64_t>(0 - ua) : 0;
      } else {
        res.value = op == OP_DIV ? a / b : a % b;
      }
      break;
    case OP_ANDAND:
      res.value = a != 0 && b != 0;
      break;
    case OP_OROR:
      res.value = a != 0 || b != 0;
      break;
    case OP_EQ:
      res.value = uns ? ua == ub : a == b;
      break;
    case OP_NE:
      res.value = uns ? ua != ub : a != b;
      break;
    case OP_LT:
      res.value = uns ? ua < ub : a < b;
      break;
    case OP_LE:
      res.value = uns ? ua <= ub : a <= b;
      break;
    case OP_GT:
      res.value = uns ? ua > ub : a > b;
      break;
    case OP_GE:
      res.value = uns ? ua >= ub : a >= b;
      break;
    default:
      res.folded = false;
      break;
  }
  return res;
}

FoldResult foldFloat(CgNode *node, CgNode *l, CgNode *r) {
  FoldResult res{true, 0, true, 0};
  double a = l->t_op == FCONST ? l->t_fval : static_cast<double>(l->t_val);
  double b = r == nullptr ? 0 : r->t_op == FCONST ? r->t_fval : static_cast<double>(r->t_val);
  switch (node->t_op) {
    case OP_NEG:
      res.fvalue = -a;
      break;
    case OP_ADD:
      res.fvalue = a + b;
      break;
    case OP_SUB:
      res.fvalue = a - b;
      break;
    case OP_MUL:
      res.fvalue = a * b;
      break;
    case OP_DIV:
      if (b == 0.0) {
        alert_msg(msg::divide_by_zero_743);
        res.folded = false;
      } else {
        res.fvalue = a / b;
      }
      break;
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
      bool v;
      switch (node->t_op) {
        case OP_EQ:
          v = a == b;
          break;
        case OP_NE:
          v = a != b;
          break;
        case OP_LT:
          v = a < b;
          break;
        case OP_LE:
          v = a <= b;
          break;
        case OP_GT:
          v = a > b;
          break;
        default:
          v = a >= b;
          break;
      }
      res.isFloat = false;
      res.value = v;
      break;
    }
    default:
      res.folded = false;
      break;
  }
  return res;
}

// Whether the left operand of "==" or "!=" against zero is a constant in
// disguise (warning 768).
bool reachesConstant(CgNode *n) {
  while (n != nullptr) {
    if (n->t_op == CONST) return true;
    if (n->t_op == SEQ || n->t_op == ASSIGN || n->t_op == OP_ARGSEQ || n->t_op == OP_ADD)
      n = n->t_right;
    else
      return false;
  }
  return false;
}

void relationalWarning(CgNode *node) {
  if (cg_run.warningLevel >= 0) return;
  if ((node->t_op != OP_EQ && node->t_op != OP_NE) || node->t_right == nullptr) return;
  CgNode *l = node->t_left, *r = node->t_right;
  if (!nodeIsZero(r) || (belowConv(r)->t_flag & NF_CLEAREDREAD) || (l->t_flag & NF_QUIET)) return;
  bool constantLeft = l->t_op == CONST ||
                      (l->t_op == OP_ADDROF && l->t_left != nullptr && l->t_left->t_op == ID) ||
                      reachesConstant(l);
  if (constantLeft) cg_optim.pendingWarning = msg::constant_relational_expression;
}

// ---------------------------------------------------------------------------
// General rules

bool modifiesLeft(CgOp op) {
  return op == OP_INCR || op == OP_DECR || op == OP_INITASSIGN || opIsAssign(op);
}

bool isArithmetic(CgOp op) {
  // asked of every node of every optimising walk: a table by operator
  static constexpr CgOp ops[] = {OP_NOT,  OP_AND, OP_MUL, OP_ADD, OP_INCR, OP_SUB,
                                 OP_DECR, OP_NEG, OP_DIV, OP_SHL, 43,      44,
                                 45,      46,     47,     48,     49,      51,
                                 52,      53,     OP_SHR, OP_XOR, OP_OR,   OP_COMPL};
  static constexpr auto table = [] {
    std::array<bool, 256> t{};
    for (CgOp o : ops) t[o] = true;
    return t;
  }();
  return op < table.size() && table[op];
}

// STAR(CONST c) as a reference to an absolute object at c.
CgNode *absoluteObject(CgNode *node) {
  CgNode *c = node->t_left;
  DB_ASSERT(isptr(c));
  if (!mach_constAddrToObjectOk(c)) return nullptr;
  CgSymbol *sym = symFake();
  sym->s_flags |= ABSADDR;
  sym->s_storage = ST_STATIC;
  sym->s_absaddr = static_cast<uint64_t>(c->t_val);
  sym->s_type = node->t_type;
  symCheckDecl(sym);
  mach_fixConstAddrObject(sym, c);
  nodeFree(c);
  node->t_op = ID;
  node->t_left = nullptr;
  node->t_sym = sym;
  node->t_point = symPoint(sym);
  node->t_pdeg = 1;
  cg_nodes.treeChanged = 1;
  return node;
}

// ">>" of an unsigned variable by whole bytes: a read of its upper bytes.
CgNode *upperBytes(CgNode *node) {
  CgNode *x = node->t_left, *count = node->t_right;
  if (x->t_op != ID || !nodeIsUnsigned(x) || count->t_op != CONST || count->t_val <= 0 ||
      count->t_val % 8 != 0)
    return nullptr;
  int64_t k = count->t_val / 8;
  uint32_t size = nodeSize(x);
  if (k >= size) return nullptr;
  CgType *narrow = typeFindBasic(size - static_cast<uint32_t>(k), typeArith(x->t_type));
  if (narrow == nullptr) return nullptr;
  CgNode *copy = node->t_op == OP_ASSHR ? treeCopy(x) : nullptr;
  count->t_val = k;
  count->t_type = typeFindBasic(2, ARITH_UNSIGNED);
  CgNode *sum = buildtree(OP_ADD, buildtree(OP_ADDROF, x, nullptr), count);
  sum->t_type = typeDerive(narrow, T_PTR);
  CgNode *read = buildtree(STAR, sum, nullptr);
  read->t_type = narrow;
  CgNode *value = convNode(read, node->t_type);
  CgType *type = node->t_type;
  freeAlone(node);
  if (copy == nullptr) return value;
  CgNode *store = buildtree(ASSIGN, copy, value);
  store->t_type = type;
  return store;
}

// The operation done in a narrower type, converted back (rules 2.13, 2.16,
// 2.18): the node's operands converted to `narrow` (the right one unless
// it is a shift count or absent) and the result converted to the node's
// former type.
CgNode *inNarrowType(CgNode *node, CgType *narrow) {
  CgType *former = node->t_type;
  node->t_left = convertTo(node->t_left, narrow);
  if (opIsBinary(node->t_op) && !(dopetab[node->t_op] & DOP_SHIFT))
    node->t_right = convertTo(node->t_right, narrow);
  node->t_type = narrow;
  cg_nodes.treeChanged = 1;
  return convNode(node, former);
}

// Whether a shift gives the same result done in the type of its narrower
// source.  A constant count of the narrow width or more has no meaning
// there (such a shift is dropped as undefined), though it is sound in the
// wide type.
bool narrowShiftSound(CgNode *node, CgNode *source) {
  if (!(dopetab[node->t_op] & DOP_SHIFT)) return true;
  CgNode *count = node->t_right;
  if (count != nullptr && count->t_op == CONST &&
      (count->t_val < 0 || count->t_val >= 8 * static_cast<int64_t>(nodeSize(source))))
    return false;
  return true;
}

CgNode *narrowConversions(CgNode *node) {
  CgNode *L = node->t_left;
  bool binary = opIsBinary(node->t_op) && !(dopetab[node->t_op] & DOP_SHIFT);
  CgNode *R = binary ? node->t_right : L;
  if (L == nullptr || R == nullptr || L->t_op != CONV || R->t_op != CONV) return nullptr;
  CgNode *a = L->t_left, *b = R->t_left;
  if (a == nullptr || b == nullptr || nodeSize(a) == 0 || nodeSize(b) == 0) return nullptr;
  if (nodeIsFloat(node)) return nullptr;
  uint8_t cls = typeArith(a->t_type);
  if (cls != typeArith(b->t_type)) return nullptr;
  if (L == R && cls == ARITH_FLOAT) return nullptr;
  if (isptr(a) || a->t_op == OP_NEG) return nullptr;
  if (nodeSize(a) >= nodeSize(node) || nodeSize(b) >= nodeSize(node)) return nullptr;
  // A signed quotient in the narrower type overflows for the most negative
  // value divided by -1, where the wider type does not.
  if (node->t_op == OP_DIV && cls == ARITH_SIGNED) return nullptr;
  // A signed value widened to an unsigned type and shifted right takes its
  // sign bits down from the upper bytes ((uint16_t)c >> 3 with c negative
  // is 0x1Fxx); the shift in the narrow signed type would fill with ones.
  if (node->t_op == OP_SHR && cls == ARITH_SIGNED && nodeIsUnsigned(node)) return nullptr;
  if (!narrowShiftSound(node, a)) return nullptr;
  CgType *W = typeUnqual(nodeSize(a) >= nodeSize(b) ? a->t_type : b->t_type);
  return inNarrowType(node, W);
}

CgNode *mergeShifts(CgNode *node) {
  CgNode *inner = node->t_left;
  if (inner == nullptr || inner->t_op != node->t_op || node->t_right->t_op != CONST ||
      inner->t_right == nullptr || inner->t_right->t_op != CONST)
    return nullptr;
  if (node->t_op != OP_SHL && typeArith(inner->t_type) != typeArith(node->t_type)) return nullptr;
  uint64_t sum =
      static_cast<uint64_t>(node->t_right->t_val) + static_cast<uint64_t>(inner->t_right->t_val);
  // Two shifts that each stay within the width may add up to a count that
  // does not ((x >> 6) >> 28 on a long): the merged shift would be taken
  // for an undefined one and removed, so such a pair is left as it is.
  if (sum >= 8 * static_cast<uint64_t>(nodeSize(node))) return nullptr;
  node->t_right->t_val = static_cast<int64_t>(sum);
  node->t_left = inner->t_left;
  nodeFree(inner->t_right);
  freeAlone(inner);
  return node;
}

CgNode *andNarrowing(CgNode *node) {
  CgNode *n = nodeNarrowSourceDiv(node->t_left);
  if (n != nullptr && nodeSize(n) != 0 && nodeSize(n) < nodeSize(node))
    return inNarrowType(node, typeUnqual(n->t_type));
  if (node->t_right->t_op != CONST) return nullptr;
  n = nodeNarrowSource(node->t_left);
  if (n != nullptr && nodeSize(n) != 0 && nodeSize(n) < nodeSize(node) &&
      cmpConstInRange(n, node->t_right, OP_AND))
    return inNarrowType(node, typeUnqual(n->t_type));
  return nullptr;
}

CgNode *maskBeforeShift(CgNode *node) {
  CgNode *conv = node->t_left, *c = node->t_right;
  if (conv->t_op != CONV || c->t_op != CONST || conv->t_left == nullptr) return nullptr;
  CgNode *shift = conv->t_left;
  if (shift->t_op != OP_SHR || shift->t_right == nullptr || shift->t_right->t_op != CONST)
    return nullptr;
  uint32_t size = nodeSize(node);
  if (size == 0 || size >= nodeSize(shift) || size >= 8) return nullptr;
  int64_t s = shift->t_right->t_val;
  if (s < 0 || s >= 8 * static_cast<int64_t>(size)) return nullptr;
  // A negative mask keeps the sign-filled bits, which differ between the
  // two orders.
  if (c->t_val < 0 || c->t_val >= (int64_t{1} << (8 * size - s))) return nullptr;
  // "&"(">>"(CONV(x), s), c): the conversion node moves below the shift.
  CgNode *x = shift->t_left;
  conv->t_left = x;
  conv->t_type = conv->t_right->t_type;
  shift->t_left = conv;
  shift->t_type = conv->t_type;
  node->t_left = shift;
  cg_nodes.treeChanged = 1;
  return node;
}

CgNode *narrowDivClass(CgNode *node) {
  CgNode *n = nodeNarrowSourceDiv(node->t_left);
  if (n == nullptr || nodeSize(n) == 0 || nodeSize(n) >= nodeSize(node)) return nullptr;
  if (!narrowShiftSound(node, n)) return nullptr;
  bool ok = !opIsBinary(node->t_op);
  CgNode *r = node->t_right;
  if (!ok && r->t_op == CONST && constFitsType(CONST, r->t_val, n)) ok = true;
  if (!ok && !(dopetab[node->t_op] & DOP_SHIFT)) {
    CgNode *m = nodeNarrowSourceDiv(r);
    ok = m != nullptr && nodeSize(m) <= nodeSize(n) && typeArith(m->t_type) == typeArith(n->t_type);
  }
  if (!ok) return nullptr;
  return inNarrowType(node, typeUnqual(n->t_type));
}

// The range of values x holds: one bit, or its type's width and class.
void valueRange(CgNode *x, __int128 &lo, __int128 &hi) {
  uint64_t mask = typeArith(x->t_type) == ARITH_BIT ? 1 : nodeValueMask(x);
  if (nodeIsSigned(x)) {
    lo = -static_cast<__int128>(mask / 2) - 1;
    hi = mask / 2;
  } else {
    lo = 0;
    hi = mask;
  }
}

// A constant's value read with the signedness of the conversion it is
// compared under: an unsigned 64-bit constant is never negative.
__int128 constAsCompared(const CgNode *c, CgNode *conv) {
  return nodeIsUnsigned(conv) ? static_cast<__int128>(unsignedValue(c))
                              : static_cast<__int128>(c->t_val);
}

// The known result of comparing a value of range [lo, hi] with c (rule
// 2.26); c is read with the signedness of the comparison's type.
int64_t decideAgainstRange(CgOp op, __int128 c, __int128 lo, __int128 hi) {
  switch (op) {
    case OP_NE:
      return 1;
    case OP_EQ:
      return 0;
    case OP_LT:
      return lo < c;
    case OP_LE:
      return lo <= c;
    case OP_GT:
      return c < hi;
    default:
      return c <= hi;
  }
}

// Whether comparing a value of range [lo, hi] with c has one answer.
bool decidedOnRange(CgOp op, __int128 c, __int128 lo, __int128 hi) {
  switch (op) {
    case OP_LT:
    case OP_GE:
      return c <= lo || c > hi;
    case OP_LE:
    case OP_GT:
      return c < lo || c >= hi;
    default:
      return c < lo || c > hi;
  }
}

// Rule 2.21: a comparison of CONV(x) with a constant, decided or moved to x.
CgNode *compareWithConst(CgNode *node) {
  bool constLeft = node->t_left->t_op == CONST;
  CgNode *c = constLeft ? node->t_left : node->t_right;
  CgNode *conv = constLeft ? node->t_right : node->t_left;
  if (c->t_op != CONST || conv->t_op != CONV || conv->t_left == nullptr) return nullptr;
  CgNode *x = conv->t_left;
  if (nodeSize(x) == 0 || nodeSize(x) >= nodeSize(conv)) return nullptr;
  if (nodeIsSigned(x) && nodeIsUnsigned(conv)) return nullptr;
  int64_t v = c->t_val;
  if (!constFitsType(CONST, v, x)) {
    // x lies on one side of the constant: "<" and "<=" hold when the
    // constant lies above x's range, ">" and ">=" when below, the other
    // way round with the constant on the left.  The constant is read as
    // the conversion reads it, so an unsigned one with its top bit set
    // lies above every x.
    CgOp op = node->t_op;
    if (constLeft) {
      static const struct {
        CgOp from, to;
      } mirror[] = {{OP_LT, OP_GT}, {OP_LE, OP_GE}, {OP_GT, OP_LT}, {OP_GE, OP_LE}};
      for (const auto &m : mirror)
        if (m.from == op) {
          op = m.to;
          break;
        }
    }
    __int128 lo, hi;
    valueRange(x, lo, hi);
    int64_t known = decideAgainstRange(op, constAsCompared(c, conv), lo, hi);
    cg_optim.pendingWarning = msg::mismatched_comparison;
    alert_msgOnce(nodeIsUnsigned(node->t_left) ? msg::degenerate_unsigned_comparison
                                               : msg::degenerate_signed_comparison);
    return nodeReplaceByConst(node, known);
  }
  if (typeArith(x->t_type) == typeArith(conv->t_type) ||
      (nodeIsUnsigned(x) && !nodeIsFloat(conv))) {
    c->t_type = typeUnqual(x->t_type);
    nodeFree(conv->t_right);
    freeAlone(conv);
    if (constLeft)
      node->t_right = x;
    else
      node->t_left = x;
    cg_nodes.treeChanged = 1;
    return node;
  }
  return nullptr;
}

// Rule 2.22: (unsigned)(signed)y against a small non-negative constant.
void unsignedOfSigned(CgNode *node) {
  CgNode *L = node->t_left, *c = node->t_right;
  if (!nodeIsUnsigned(L) || nodeSize(L) < 2 || L->t_op != CONV || c->t_op != CONST) return;
  CgNode *M = L->t_left;
  if (M == nullptr || M->t_op != CONV || !nodeIsSigned(M) || nodeSize(M) != nodeSize(L)) return;
  CgNode *y = M->t_left;
  if (y == nullptr || !nodeIsSigned(y) || nodeSize(y) >= nodeSize(M)) return;
  uint64_t half = nodeValueMask(y) / 2;
  if (c->t_val < 0 || static_cast<uint64_t>(c->t_val) > half) return;
  CgType *u = typeFindBasic(nodeSize(y), ARITH_UNSIGNED);
  if (u == nullptr) return;
  nodeFree(L->t_right);
  nodeFree(M->t_right);
  freeAlone(M);
  freeAlone(L);
  node->t_left = convNode(y, u);
  node->t_right = convNode(c, u);
}

// Rule 2.23: a float widened to a wider float against a floating constant.
CgNode *floatWidening(CgNode *node) {
  CgNode *L = node->t_left, *c = node->t_right;
  if (!nodeIsFloat(L) || nodeSize(L) > 4 || L->t_op != CONV || c->t_op != FCONST) return nullptr;
  CgNode *y = L->t_left;
  if (y == nullptr || !nodeIsFloat(y) || nodeSize(y) >= nodeSize(L)) return nullptr;
  uint64_t narrow = cg_floatToTarget(nodeSize(y), false, c->t_fval);
  uint64_t N = narrow << (8 * (nodeSize(L) - nodeSize(y)));
  uint64_t W = cg_floatToTarget(nodeSize(L), false, c->t_fval);
  if (N == W) {
    nodeFree(L->t_right);
    freeAlone(L);
    node->t_left = y;
    c->t_type = y->t_type;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (node->t_op == OP_EQ || node->t_op == OP_NE) {
    cg_optim.pendingWarning = msg::mismatched_comparison;
    return nodeReplaceByConst(node, node->t_op == OP_NE);
  }
  return node;
}

// Rule 2.25: x++ == r as (x += k) == r + k.
void incrementCompare(CgNode *node) {
  CgNode *inc = node->t_left;
  CgType *type = inc->t_type;
  CgNode *k = treeCopy(inc->t_right);
  CgOp adjust = inc->t_op == OP_INCR ? CgOp{OP_ADD} : CgOp{OP_SUB};
  inc->t_op = inc->t_op == OP_INCR ? OP_ASADD : OP_ASSUB;
  CgNode *sum = buildtree(adjust, node->t_right, k);
  node->t_right = convNode(sum, type);
  cg_nodes.treeChanged = 1;
}

// The node below x whose values a chain of conversions carries unchanged:
// each conversion passed widens a bit, an unsigned value or a signed value
// into a signed one, without changing a value.
CgNode *valueBase(CgNode *x) {
  auto integral = [](CgNode *n) {
    uint8_t a = typeArith(n->t_type);
    return a == ARITH_SIGNED || a == ARITH_UNSIGNED || a == ARITH_BIT;
  };
  while (x->t_op == CONV && x->t_left != nullptr && integral(x) && integral(x->t_left)) {
    CgNode *y = x->t_left;
    if (typeArith(y->t_type) != ARITH_BIT) {
      if (typeArith(x->t_type) == ARITH_BIT || nodeSize(y) == 0 || nodeSize(y) > nodeSize(x)) break;
      if (nodeIsSigned(y) && !nodeIsSigned(x)) break;
      if (nodeIsUnsigned(y) && nodeIsSigned(x) && nodeSize(y) == nodeSize(x)) break;
    }
    x = y;
  }
  return x;
}

// Rule 2.26: a comparison of a widened value with a constant.
CgNode *widenedCompare(CgNode *node) {
  CgNode *conv = node->t_left;
  CgNode *x = conv->t_left;
  if (x == nullptr) return nullptr;
  bool bit = typeArith(x->t_type) == ARITH_BIT;
  if (!bit && (nodeSize(x) == 0 || nodeSize(x) >= nodeSize(conv))) return nullptr;
  if (nodeIsSimple(node->t_right)) node->t_right = treeFoldConstants(node->t_right);
  CgNode *c = node->t_right;
  if (c->t_op != CONST) return nullptr;
  if (!(nodeIsSigned(conv) || nodeIsUnsigned(x) || bit)) return nullptr;
  if (cmpConstInRange(conv, c, node->t_op)) {
    nodeFree(conv->t_right);
    freeAlone(conv);
    node->t_left = x;
    node->t_right = convertTo(c, typeUnqual(x->t_type));
    cg_nodes.treeChanged = 1;
    return node;
  }
  // The range test looks through every conversion below this one, to a
  // bit as often as not ((long)(int)(a != b) < 0L): the decision takes the
  // range of the values those conversions carry, not that of x's type.  A
  // comparison that can still go either way on that range (a conversion
  // below that changes values) is left as it is.
  __int128 lo, hi;
  valueRange(valueBase(x), lo, hi);
  __int128 value = constAsCompared(c, conv);
  if (!decidedOnRange(node->t_op, value, lo, hi)) return nullptr;
  cg_optim.pendingWarning = msg::mismatched_comparison;
  int64_t known = decideAgainstRange(node->t_op, value, lo, hi);
  CgType *type = node->t_type;
  node->t_left = nullptr;
  treeFree(c);
  node->t_right = nullptr;
  freeAlone(node);
  CgNode *k = nodeNewConst(known);
  k->t_type = type;
  return buildtree(SEQ, conv, k);
}

// Rule 2.27: a bit value against a constant.
CgNode *bitCompare(CgNode *node) {
  node->t_right = treeFoldConstants(node->t_right);
  CgNode *c = node->t_right;
  DB_ASSERT(c->t_op == CONST);
  if (c->t_op != CONST) return nullptr;
  int64_t v = c->t_val;
  bool eq = node->t_op == OP_EQ;
  int64_t negated = eq ? 0 : 1, plain = eq ? 1 : 0;
  if (v != negated && v != plain) {
    // A one-bit field never holds the value.
    if (node->t_left->t_op == BITFIELD) alert_msgOnce(msg::bitfield_comparison_out_of_range);
    CgNode *r = nodeReplaceByConst(node, eq ? 0 : 1);
    if (r->t_op == CONST) r->t_type = cg_types.t_long;
    return r;
  }
  CgNode *l = node->t_left;
  treeFree(c);
  freeAlone(node);
  return v == negated ? buildtree(OP_NOT, l, nullptr) : l;
}

// Rule 2.28: two widened integers compared in their balanced type.
void balancedCompare(CgNode *node) {
  CgNode *L = node->t_left, *R = node->t_right;
  if (L->t_left == nullptr || R->t_left == nullptr) return;
  CgType *a = L->t_left->t_type, *b = R->t_left->t_type;
  if (!typeIsIntegral(L->t_type) || !typeIsIntegral(R->t_type) || !typeIsIntegral(a) ||
      !typeIsIntegral(b))
    return;
  CgType *bal = typeBalance(a, b);
  if (bal == nullptr || typeSize(bal) >= nodeSize(L) || typeSize(bal) >= nodeSize(R)) return;
  // The narrower comparison must order the values as the wide one does.
  // Widened to an unsigned type, signed values compare by their bit
  // patterns ((uint32_t)-1 is above 0): the unsigned order of the narrow
  // type, and only when both sides are signed.  Widened to a signed type
  // the values stay exact: the narrow type must hold both, so a signed
  // side and an unsigned one need a signed type wider than the unsigned.
  bool signedA = typeArith(a) == ARITH_SIGNED, signedB = typeArith(b) == ARITH_SIGNED;
  if (typeArith(L->t_type) == ARITH_UNSIGNED) {
    if (signedA != signedB) return;
    if (signedA) bal = typeFindBasic(typeSize(bal), ARITH_UNSIGNED);
  } else if (signedA != signedB) {
    uint32_t unsignedSize = signedA ? typeSize(b) : typeSize(a);
    if (typeArith(bal) != ARITH_SIGNED || typeSize(bal) <= unsignedSize) return;
  }
  if (bal == nullptr) return;
  L->t_type = L->t_right->t_type = bal;
  R->t_type = R->t_right->t_type = bal;
  cg_nodes.treeChanged = 1;
}

// The address of an object by name, plus a constant offset (&x, &x + k):
// the object and the offset.
bool objectAddress(const CgNode *n, const CgSymbol **sym, int64_t *offset) {
  while (n != nullptr && n->t_op == CONV) n = n->t_left;
  if (n == nullptr) return false;
  int64_t k = 0;
  if (n->t_op == OP_ADD && n->t_right != nullptr && n->t_right->t_op == CONST) {
    k = n->t_right->t_val;
    n = n->t_left;
  }
  if (n == nullptr || n->t_op != OP_ADDROF) return false;
  const CgNode *id = n->t_left;
  if (id == nullptr || id->t_op != ID || id->t_sym == nullptr || id->t_val != 0) return false;
  *sym = id->t_sym;
  *offset = k;
  return true;
}

// Two addresses in the same object compare as their offsets do: the
// comparison is known before the program runs (&a[4] == a + 4).
CgNode *sameObjectCompare(CgNode *node) {
  const CgSymbol *a = nullptr, *b = nullptr;
  int64_t x = 0, y = 0;
  if (!objectAddress(node->t_left, &a, &x) || !objectAddress(node->t_right, &b, &y) || a != b)
    return nullptr;
  bool v;
  switch (node->t_op) {
    case OP_EQ:
      v = x == y;
      break;
    case OP_NE:
      v = x != y;
      break;
    case OP_LT:
      v = x < y;
      break;
    case OP_LE:
      v = x <= y;
      break;
    case OP_GT:
      v = x > y;
      break;
    case OP_GE:
      v = x >= y;
      break;
    default:
      return nullptr;
  }
  return nodeReplaceByConst(node, v ? 1 : 0);
}

}  // namespace

CgNode *sameObjectDifference(CgNode *node) {
  const CgSymbol *a = nullptr, *b = nullptr;
  int64_t x = 0, y = 0;
  if (node->t_op != OP_SUB || !objectAddress(node->t_left, &a, &x) ||
      !objectAddress(node->t_right, &b, &y) || a != b)
    return nullptr;
  return nodeReplaceByConst(
      node, static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y)));
}

namespace {

CgNode *comparisonRules(CgNode *node, bool opt) {
  CgOp op = node->t_op;
  CgNode *l = node->t_left, *r = node->t_right;
  if (CgNode *known = sameObjectCompare(node)) return known;
  if (l->t_op == CONV && l->t_left != nullptr && nodeIsFloat(l) && nodeIsFloat(l->t_left) &&
      nodeIsZero(r)) {
    CgNode *inner = l->t_left;
    nodeFree(l->t_right);
    freeAlone(l);
    node->t_left = inner;
    r->t_type = inner->t_type;
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (opt) {
    uint32_t k = nodeByteClass(l);
    // Sign-extended bytes keep their order only in a signed comparison.
    bool orderOk = k != 1 || op == OP_EQ || op == OP_NE || !nodeIsUnsigned(l);
    if (k != 0 && k == nodeByteClass(r) && orderOk && (nodeSize(l) > 1 || nodeSize(r) > 1)) {
      CgType *byte = typeFindBasic(1, k == 1 ? ARITH_SIGNED : ARITH_UNSIGNED);
      node->t_left = convertTo(l, byte);
      node->t_right = convertTo(r, byte);
      return node;
    }
    if ((l->t_op == CONST) != (r->t_op == CONST)) {
      CgNode *res = compareWithConst(node);
      if (res != nullptr) return res;
    }
  }
  unsignedOfSigned(node);
  CgNode *res = floatWidening(node);
  if (res != nullptr && res != node) return res;
  l = node->t_left;
  r = node->t_right;
  if (op == OP_GT && nodeIsUnsigned(l) && nodeIsZero(r)) {
    node->t_op = OP_NE;
    cg_nodes.treeChanged = 1;
  }
  if ((node->t_op == OP_NE || node->t_op == OP_EQ) && (l->t_op == OP_INCR || l->t_op == OP_DECR))
    incrementCompare(node);
  l = node->t_left;
  if (l->t_op == CONV) {
    res = widenedCompare(node);
    if (res != nullptr && res != node) return res;
  }
  l = node->t_left;
  r = node->t_right;
  op = node->t_op;
  if ((op == OP_EQ || op == OP_NE) && r->t_op != CONV && nodeIsSimple(r)) {
    bool bitValue = typeArith(l->t_type) == ARITH_BIT && !isBoolType(l->t_type);
    bool oneBit = l->t_op == BITFIELD && l->t_bitfield != nullptr && l->t_bitfield->s_bitwidth == 1;
    if (bitValue || oneBit) {
      res = bitCompare(node);
      if (res != nullptr) return res;
    }
  }
  l = node->t_left;
  r = node->t_right;
  if (l->t_op == CONV && r->t_op == CONV) balancedCompare(node);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

bool nodeIsFloat(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_FLOAT; }
bool nodeIsUnsigned(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_UNSIGNED; }
bool nodeIsSigned(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_SIGNED; }
bool nodeIsBitClass(CgNode *n) { return n != nullptr && typeArith(n->t_type) == ARITH_BIT; }
uint32_t nodeEffects(CgNode *n) { return n != nullptr ? nodeSideEffects(n) & 3 : 0; }
bool opIsComparison(CgOp op) { return (dopetab[op] & (DOPTYPE | DOP_BRANCHING)) == DT_BIT; }

bool inLibraryCode(void) {
  CgSymbol *fn = cg_run.curFunc;
  return fn != nullptr && (fn->s_flags & SF_LIBRARY);
}

CgNode *belowConv(CgNode *node) {
  while (node != nullptr && node->t_op == CONV) node = node->t_left;
  return node;
}

bool isConstLeaf(const CgNode *node) {
  return node != nullptr && (dopetab[node->t_op] & DOPTYPE) == DT_LONG;
}

void freeAlone(CgNode *node) {
  node->t_left = node->t_right = nullptr;
  nodeFree(node);
}

CgNode *convertTo(CgNode *tree, CgType *type) {
  CgNode *t = nodeNewType(type);
  t->t_point = tree->t_point;
  CgNode *r = nodeConvert(tree, t);
  nodeFree(t);
  // A conversion of a conversion is simplified at once.
  for (int i = 0; i < 3 && r->t_op == CONV && r->t_left != nullptr; ++i) {
    CgNode *operand = r->t_left;
    if (operand->t_op != CONV &&
        !typeCompatible(typeUnqual(operand->t_type), typeUnqual(r->t_type)))
      break;
    CgNode *folded = convFold(r);
    if (folded == r && r->t_left == operand) break;
    r = folded;
  }
  return r;
}

CgNode *operandAsResult(CgNode *node, CgNode *operand) {
  CgType *type = typeUnqual(node->t_type);
  freeAlone(node);
  CgType *own = typeUnqual(operand->t_type);
  if (type == nullptr || own == nullptr || !typeIsIntegral(type) || !typeIsIntegral(own) ||
      (typeSize(type) == typeSize(own) && typeArith(type) == typeArith(own)))
    return operand;
  cg_nodes.treeChanged = 1;
  return convertTo(operand, type);
}

CgNode *convNode(CgNode *tree, CgType *type) { return buildtree(CONV, tree, nodeNewType(type)); }

int64_t constValue(const CgNode *node) {
  uint32_t size = typeSize(node->t_type);
  if (typeArith(node->t_type) == ARITH_UNSIGNED) return static_cast<int64_t>(unsignedValue(node));
  return signExtend(static_cast<uint64_t>(node->t_val), size);
}

bool optimising(void) {
  if (cg_run.optLevel > 1 || (cg_run.data_stack_model & STACK_REENTRANT)) return true;
  CgSymbol *fn = cg_run.curFunc;
  return fn != nullptr && (fn->s_track & TR_REENTRANT);
}

CgNode *nodeZero(CgNode *node) {
  DB_ASSERT((dopetab[node->t_op] & ARITY) != RESW);
  return nodeReplaceByConst(node, 0);
}

CgNode *nodeReplaceByConst(CgNode *node, int64_t value) {
  CgNode *c = nodeNewConst(value);
  CgType *type = typeUnqual(node->t_type);
  uint8_t saved = cg_nodes.treeChanged;
  CgNode *t = nodeNewType(type);
  c = nodeConvert(c, t);
  nodeFree(t);
  if (c->t_op == CONST) c->t_type = type;
  cg_nodes.treeChanged = saved;
  CgNode *l = opIsLeaf(node->t_op) ? nullptr : node->t_left;
  CgNode *r = opIsBinary(node->t_op) ? node->t_right : nullptr;
  CgNode *result = c;
  if (l != nullptr) {
    if (nodeEffects(l))
      result = buildtree(SEQ, l, result);
    else
      treeFree(l);
  }
  if (r != nullptr) {
    if (nodeEffects(r))
      result = buildtree(SEQ, r, result);
    else
      treeFree(r);
  }
  if (result != c) result->t_type = type;
  freeAlone(node);
  cg_nodes.treeChanged = 1;
  return result;
}

CgNode *nodeCanonOrder(CgNode *node) {
  CgNode *l = node->t_left, *r = node->t_right;
  if (nodeSize(l) == nodeSize(r) && !isptr(l)) {
    if (isptr(r) || mach_nodeWeight(l) < mach_nodeWeight(r)) {
      node->t_left = r;
      node->t_right = l;
      cg_nodes.treeChanged = 1;
    }
  }
  for (;;) {
    l = node->t_left;
    CgNode *c = node->t_right;
    if (!mach_reassocOk(node) || !(dopetab[node->t_op] & DOP_ASSOCIATIVE) || l->t_op != node->t_op)
      return node;
    CgNode *a = l->t_left, *b = l->t_right;
    if ((isConstLeaf(belowConv(c)) || mach_isConstAddr(belowConv(c))) && nodeIsSimple(b)) {
      // (a op b) op c as a op (b op c): the left node becomes the root.
      node->t_left = b;
      node->t_right = c;
      // b op c is an offset when a is an address (&x[5] - 2 as &x + 3):
      // it keeps the offset's integer type.
      if (!isptr(c))
        node->t_type = isptr(a) && !isptr(b) ? b->t_type : a->t_type;
      else
        l->t_type = c->t_type;
      l->t_right = treeFoldConstants(node);
      cg_nodes.treeChanged = 1;
      return treeFoldConstants(l);
    }
    if (node->t_op == OP_ADD && b->t_op == OP_ADDROF && nodeIsSimple(c)) {
      node->t_left = b;
      node->t_right = convertTo(c, b->t_type);
      node->t_type = b->t_type;
      l->t_right = node;
      cg_nodes.treeChanged = 1;
      return l;
    }
    CgNode *ab = belowConv(a);
    if (!isConstLeaf(ab) && !mach_isConstAddr(ab) && mach_nodeWeight(c) > mach_nodeWeight(b)) {
      l->t_right = c;
      node->t_right = b;
      cg_nodes.treeChanged = 1;
      continue;
    }
    return node;
  }
}

CgNode *nodeStrengthReduce(CgNode *node) {
  CgNode *c = node->t_right;
  CgOp op = node->t_op;
  uint32_t size = nodeSize(node);
  bool byteOperand =
      size == 1 || (size == 2 && node->t_left->t_op == CONV && node->t_left->t_left != nullptr &&
                    nodeSize(node->t_left->t_left) == 1);
  uint32_t csize = typeSize(c->t_type);
  uint64_t v = static_cast<uint64_t>(c->t_val);
  if (csize != 0 && csize < 8) v &= sizeMask(csize);
  if (byteOperand && (op == OP_MUL || op == OP_ASMUL) && v != 256 && v != 65536) return node;
  bool uns = nodeIsUnsigned(node);
  CgOp to;
  switch (op) {
    case OP_MUL:
      to = OP_SHL;
      break;
    case OP_ASMUL:
      to = OP_ASSHL;
      break;
    case OP_DIV:
      if (!uns) return node;
      to = OP_SHR;
      break;
    case OP_ASDIV:
      if (!uns) return node;
      to = OP_ASSHR;
      break;
    case OP_MOD:
    case OP_ASMOD:
      // A signed remainder is no mask: -5 % 8 is -5, -5 & 7 is 3.
      if (!uns) return node;
      c->t_val = static_cast<int64_t>(v - 1);
      node->t_op = op == OP_MOD ? CgOp{OP_AND} : CgOp{ASAND};
      cg_nodes.treeChanged = 1;
      return node;
    default:
      return node;
  }
  uint32_t bits = csize == 0 ? 64 : 8 * (csize < 8 ? csize : 8);
  int64_t count;
  if (v == 1ull << (bits - 1))
    count = bits - 1;
  else if (v != 0 && (v & (v - 1)) == 0)
    count = __builtin_ctzll(v);
  else
    count = -1;
  if (count < 0) return node;
  c->t_val = count;
  CgType *byte =
      typeFindBasic(1, typeArith(c->t_type) == ARITH_UNSIGNED ? ARITH_UNSIGNED : ARITH_SIGNED);
  if (byte != nullptr) c->t_type = byte;
  node->t_op = to;
  cg_nodes.treeChanged = 1;
  return node;
}

CgNode *nodeMulByConst(CgNode *term, int64_t coef) {
  if (coef == 1) return term;
  if (coef == -1) return buildtree(OP_NEG, term, nullptr);
  CgNode *k = nodeNewConst(coef);
  k->t_type = typeUnqual(term->t_type);
  if (isptr(term)) k->t_type = typeFindBasic(nodeSize(term), ARITH_SIGNED);
  CgNode *product = buildtree(OP_MUL, term, k);
  uint32_t size = nodeSize(product);
  uint64_t mask = sizeMask(size == 0 ? 8 : size);
  uint64_t v = static_cast<uint64_t>(coef) & mask;
  uint64_t sign = 1ull << (8 * (size == 0 || size > 8 ? 8 : size) - 1);
  if (v == sign || (v != 0 && (v & (v - 1)) == 0)) return nodeStrengthReduce(product);
  // A negative power of two scales as the negation of the product by -c,
  // the form the rule of "*" gives such a product.  Left as x * -c, the
  // rule of "*" would turn it into -(x << n) and the sum around it would
  // gather the terms into x * -c again, at every pass without end; the
  // negation instead becomes a subtraction of the shifted term.
  uint64_t neg = (0 - v) & mask;
  if ((v & sign) != 0 && neg != 0 && (neg & (neg - 1)) == 0) {
    k->t_val = static_cast<int64_t>(neg);
    return buildtree(OP_NEG, nodeStrengthReduce(product), nullptr);
  }
  return product;
}

CgNode *nodeNegateLogical(CgNode *node) {
  CgNode *x = node->t_left;
  if (opIsComparison(x->t_op)) {
    x->t_op = opInverse(x->t_op);
    freeAlone(node);
    cg_nodes.treeChanged = 1;
    return x;
  }
  if (x->t_op == OP_NOT) {
    CgNode *y = x->t_left;
    freeAlone(x);
    freeAlone(node);
    return y;
  }
  if (x->t_op == SEQ) {
    node->t_left = x->t_right;
    x->t_right = node;
    x->t_type = node->t_type;
    cg_nodes.treeChanged = 1;
    return x;
  }
  if (x->t_op == OP_ANDAND || x->t_op == OP_OROR) {
    x->t_op = x->t_op == OP_ANDAND ? OP_OROR : OP_ANDAND;
    x->t_left = buildtree(OP_NOT, x->t_left, nullptr);
    x->t_right = buildtree(OP_NOT, x->t_right, nullptr);
    ++x->t_need;
    freeAlone(node);
    return x;
  }
  // A one-bit _Bool field stays "!" of the field: the comparison with 0
  // would turn back into "!" (a one-bit field against 0), for ever.
  bool oneBitField =
      x->t_op == BITFIELD && x->t_bitfield != nullptr && x->t_bitfield->s_bitwidth == 1;
  if (isBoolType(x->t_type) && !oneBitField) {
    CgType *t = x->t_type;
    freeAlone(node);
    return buildtree(OP_EQ, x, nodeConstOfType(0, t));
  }
  return node;
}

bool constFitsType(uint32_t op, int64_t value, CgNode *typed) {
  if (op != CONST) return false;
  uint32_t size = nodeSize(typed);
  uint32_t limit = longLongEnabled() ? 8 : 4;
  bool uns = nodeIsUnsigned(typed) || typeArith(typed->t_type) == ARITH_BIT;
  if (size < limit) {
    uint64_t mask = nodeValueMask(typed);
    if (uns) return value >= 0 && static_cast<uint64_t>(value) <= mask;
    int64_t half = static_cast<int64_t>(mask / 2);
    return value >= -half - 1 && value <= half;
  }
  return value >= 0 || !uns;
}

bool cmpConstInRange(CgNode *expr, CgNode *constant, uint32_t op) {
  // The constant side: the width and signedness the conversions above it
  // leave.
  CgNode *k = constant;
  uint32_t w = typeSize(k->t_type);
  bool sgn = nodeIsSigned(k);
  while (k->t_op == CONV && k->t_left != nullptr) {
    if (nodeIsUnsigned(k)) sgn = false;
    uint32_t s = nodeSize(k);
    if (s < w) w = s;
    k = k->t_left;
  }
  if (w == 0 || w > 8) w = 8;
  uint64_t raw = static_cast<uint64_t>(k->t_val) & sizeMask(w);
  __int128 c = sgn ? static_cast<__int128>(signExtend(raw, w)) : static_cast<__int128>(raw);

  // The expression side.
  uint8_t cls = typeArith(expr->t_type);
  uint32_t v = nodeSize(expr);
  CgNode *base = expr;
  bool unsignedLevel = false;
  while (base->t_op == CONV && base->t_left != nullptr) {
    base = base->t_left;
    if (nodeIsUnsigned(base)) {
      unsignedLevel = true;
    } else if (cls == ARITH_SIGNED && nodeSize(base) < v) {
      v = nodeSize(base);
    }
  }
  bool signedRange =
      cls == ARITH_SIGNED && ((nodeIsSigned(base) && !unsignedLevel) || nodeSize(base) >= v);
  if (typeIsBit(base->t_type)) {
    if (op == OP_LT) return c == 1;
    if (op == OP_GT) return c == 0;
    return c == 0 || c == 1;
  }
  uint32_t limit = longLongEnabled() ? 8 : 4;
  uint32_t bsize = nodeSize(base);
  if (bsize >= limit) return true;
  uint32_t n = 8 * bsize;
  __int128 lo = signedRange ? -(static_cast<__int128>(1) << (n - 1)) : 0;
  __int128 hi =
      signedRange ? (static_cast<__int128>(1) << (n - 1)) : (static_cast<__int128>(1) << n);
  if (op == OP_LT) return c >= lo + 1 && c < hi;
  if (op == OP_GT) return c >= lo && c < hi - 1;
  return c >= lo && c < hi;
}

uint32_t nodeByteClass(CgNode *node) {
  if (nodeSize(node) < 2) return 0;
  switch (node->t_op) {
    case OP_SHR:
      if (node->t_right->t_op == CONST && node->t_right->t_val >= 8 * (nodeSize(node) - 1))
        return nodeIsSigned(node) ? 1 : 2;
      return 0;
    case OP_OR: {
      uint32_t a = nodeByteClass(node->t_left), b = nodeByteClass(node->t_right);
      return a == b ? a : 0;
    }
    case CONST:
      if (node->t_val >= 0 && node->t_val < 256) return 2;
      if (nodeIsSigned(node) && node->t_val >= -128 && node->t_val <= -1) return 1;
      return 0;
    case OP_AND: {
      // A mask confines the value to a byte only through an operand that is
      // an unsigned byte, or when both operands are signed bytes.
      uint32_t a = nodeByteClass(node->t_left), b = nodeByteClass(node->t_right);
      if (a == 2 || b == 2) return 2;
      return a == 1 && b == 1 ? 1 : 0;
    }
    case CONV: {
      CgNode *x = node->t_left;
      if (x == nullptr || nodeSize(x) >= 2) return 0;
      uint8_t a = typeArith(x->t_type);
      if (a == ARITH_BIT) return 2;
      return a == ARITH_SIGNED ? 1 : a == ARITH_UNSIGNED ? 2 : 0;
    }
    default:
      return 0;
  }
}

CgNode *nodeStripSameConv(CgNode *node) {
  if (node->t_op != CONV) return node;
  CgNode *n = node;
  while (n->t_op == CONV && n->t_left != nullptr) n = n->t_left;
  if (n->t_op == ID && nodeSize(n) == nodeSize(node) &&
      typeArith(n->t_type) == typeArith(node->t_type))
    return n;
  return node;
}

void nodeWarnVoidPtrArith(CgNode *node) {
  if (!isArithmetic(node->t_op) || inLibraryCode()) return;
  CgType *t = typeUnqual(node->t_type);
  if (t == nullptr || t->t_item != T_PTR) return;
  CgType *target = t->t_sub;
  while (target != nullptr && target->t_item == T_QUAL) target = target->t_sub;
  if (target != nullptr && target->t_item == T_BASIC && target->t_arith == ARITH_VOID)
    alert_msgOnce(msg::arithmetic_on_pointer_to_void_yields);
}

CgSymbol *nodeConstTargetOf(CgNode *node) {
  if (!modifiesLeft(node->t_op)) return nullptr;
  CgNode *l = node->t_left;
  if (l == nullptr || l->t_op != STAR || l->t_left == nullptr || l->t_left->t_op == OP_ADDROF)
    return nullptr;
  CgPoint *p = l->t_left->t_point;
  if (p == nullptr || p->p_targets == nullptr) return nullptr;
  CgSymbol *found = nullptr;
  ptrset *targets = p->p_targets;
  for (ptrset_iterReset(targets); ptrset_iterDone(targets, ptrset_iterHasNext(targets));) {
    CgPoint *t = static_cast<CgPoint *>(ptrset_iterNext(targets));
    CgSymbol *s = t != nullptr ? t->p_sym : nullptr;
    if (found == nullptr && s != nullptr && (typeQualBits(s->s_type) & cg_target.constQual))
      found = s;
  }
  return found;
}

// ---------------------------------------------------------------------------
// The constant folder

CgNode *constFold(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  if (node->t_op == CONV && node->t_left != nullptr) {
    CgNode *x = node->t_left;
    if (!(isptr(node) && isptr(x)) && (x->t_op == CONST || x->t_op == FCONST))
      return convFold(node);
    // A pointer as a pointer of the same size to the same objects.
    if (isptr(node) && isptr(x) && cg_points.pointGraphCompleted && node->t_point != nullptr &&
        node->t_point == x->t_point && nodeSize(node) == nodeSize(x))
      return convFold(node);
  }
  CgNode *l = opIsLeaf(node->t_op) ? nullptr : node->t_left;
  CgNode *r = opIsBinary(node->t_op) ? node->t_right : nullptr;
  if (node->t_op == OP_ADD && l != nullptr && r != nullptr) {
    if (r->t_op == OP_NEG) {
      node->t_op = OP_SUB;
      node->t_right = r->t_left;
      freeAlone(r);
      r = node->t_right;
    } else if (l->t_op == OP_NEG) {
      node->t_op = OP_SUB;
      node->t_left = r;
      node->t_right = l->t_left;
      freeAlone(l);
      l = node->t_left;
      r = node->t_right;
    }
  }
  relationalWarning(node);
  bool arity1 = opArity(node->t_op) == UNARY;
  bool arity2 = opArity(node->t_op) == BINARY;
  auto isConst = [](CgNode *n) { return n != nullptr && (n->t_op == CONST || n->t_op == FCONST); };
  if (!((arity1 && isConst(l)) || (arity2 && isConst(l) && isConst(r)))) return node;
  if (node->t_op == CONV || node->t_op == CALL || (dopetab[node->t_op] & DOP_EFFECT)) return node;
  bool floating = l->t_op == FCONST || (r != nullptr && r->t_op == FCONST) || nodeIsFloat(l) ||
                  (r != nullptr && nodeIsFloat(r));
  FoldResult res = floating ? foldFloat(node, l, r) : foldInteger(node, l, r);
  if (!res.folded) return node;
  if (opIsComparison(node->t_op) && cg_run.warningLevel < 0 && !(node->t_flag & NF_QUIET))
    cg_optim.pendingWarning = msg::constant_relational_expression;
  bool quiet = arity1 && (l->t_flag & NF_QUIET) && node->t_op == OP_NEG;
  CgType *ltype = l->t_type;
  if (r != nullptr) treeFree(r);
  l->t_flag &= ~(NF_SIDEEFFECT | NF_VOLATILE | NF_PURE);
  if (res.isFloat) {
    l->t_op = FCONST;
    l->t_fval = res.fvalue;
    l->t_val = 0;
  } else {
    l->t_op = CONST;
    l->t_val = res.value;
    l->t_fval = 0;
    bool lptr = typeIsKind(ltype, T_PTR);
    bool rptr = r != nullptr && isptr(r);
    if (arity2 && rptr && !lptr) {
      l->t_type = r->t_type;
    } else if (arity2 && lptr && !rptr) {
      // the left operand keeps its type
    } else {
      CgNode *t = nodeNewType(node->t_type);
      l->t_flag |= NF_QUIET;
      constCast(t, l, 0);
      nodeFree(t);
      if (!quiet && !(ltype != nullptr && arity1)) l->t_flag &= ~NF_QUIET;
      if (arity1 && !quiet) l->t_flag &= ~NF_QUIET;
    }
  }
  if (quiet) l->t_flag |= NF_QUIET;
  if (l->t_point == nullptr) {
    l->t_point = node->t_point;
    l->t_pdeg = node->t_pdeg;
  }
  if (res.isFloat && !nodeIsFloat(l)) l->t_type = node->t_type;
  freeAlone(node);
  return l;
}

// ---------------------------------------------------------------------------
// The general rules

CgNode *treeOptimiser(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  DB_ASSERT(node);
  if (node == nullptr) return node;
  bool opt = optimising();
  CgOp op = node->t_op;
  CgNode *l = opIsLeaf(op) || opIsRecordKey(op) ? nullptr : node->t_left;
  CgNode *r = opIsBinary(op) ? node->t_right : nullptr;

  // 2.1 an indirection through a constant address
  if (op == STAR && l != nullptr && l->t_op == CONST && l->t_val != 0) {
    CgNode *res = absoluteObject(node);
    if (res != nullptr) return res;
  }
  // 2.2 adding or subtracting zero
  if ((op == OP_ADD || op == OP_SUB) && r != nullptr && nodeIsZero(r)) {
    treeFree(r);
    return operandAsResult(node, l);
  }
  // 2.3 writes through pointers to const objects, arithmetic on void pointers
  if (cg_points.pointGraphCompleted) {
    CgSymbol *target = nodeConstTargetOf(node);
    if (target != nullptr)
      alert_msgOnce(msg::pointer_used_for_writes_includes_read, symName(target));
    nodeWarnVoidPtrArith(node);
  }
  // 2.4 simple values are folded
  if (nodeIsSimple(node)) {
    CgNode *folded = treeFoldConstants(node);
    if (folded != node) return folded;
  }
  // 2.5
  DB_ASSERT((dopetab[op] & ARITY) != RESW);
  if (opIsRecordKey(op)) return node;
  // 2.6 ~x + 1
  if (op == OP_ADD && l != nullptr && l->t_op == OP_COMPL && r->t_op == CONST && r->t_val == 1) {
    l->t_op = OP_NEG;
    l->t_type = node->t_type;
    treeFree(r);
    freeAlone(node);
    return l;
  }
  // 2.7
  node->t_nlevel = 0;
  // 2.8 sequences move out of operands
  if (l != nullptr && op != COMMA) {
    bool controlOp = (dopetab[op] & (DOP_CONTROL | DOP_EFFECT)) == (DOP_CONTROL | DOP_EFFECT);
    if (op != COLON && op != OP_ARGSEQ && (!controlOp || op == CALL) && l->t_op == SEQ) {
      CgNode *a = l->t_left;
      node->t_left = l->t_right;
      freeAlone(l);
      return buildtree(SEQ, a, node);
    }
    if (r != nullptr && op != COLON && !(dopetab[op] & DOP_SEQUENCED) && r->t_op == SEQ) {
      CgNode *b = r->t_left;
      node->t_right = r->t_right;
      freeAlone(r);
      return buildtree(SEQ, b, node);
    }
  }
  // 2.9
  if ((dopetab[op] & DOP_COMMUTATIVE) && l != nullptr && r != nullptr) {
    node = nodeCanonOrder(node);
    if (node->t_op != op) return node;
    l = node->t_left;
    r = node->t_right;
  }
  // 2.10 shifts by counts outside the width
  if ((dopetab[op] & DOP_SHIFT) && r != nullptr && r->t_op == CONST) {
    int64_t n = r->t_val;
    uint32_t size = nodeSize(node);
    if (n < 0 || (size > 1 && n >= 8 * static_cast<int64_t>(size))) {
      alert_msgOnce(msg::undefined_shift_bits, static_cast<long>(n));
      treeFree(r);
      return operandAsResult(node, l);
    }
  }
  // 2.11 whole-byte right shifts of unsigned variables
  if (opt && (op == OP_SHR || op == OP_ASSHR)) {
    CgNode *res = upperBytes(node);
    if (res != nullptr) return res;
  }
  // 2.12 compound assignment of a too wide constant to a bit-field
  if ((op == ASAND || op == OP_ASMUL || op == OP_ASADD || op == OP_ASSUB || op == OP_ASXOR ||
       op == ASOR) &&
      l != nullptr && l->t_op == BITFIELD && !isBoolType(l->t_type) && r->t_op == CONST) {
    uint64_t mask = nodeValueMask(l);
    if (static_cast<uint64_t>(r->t_val) > mask) {
      r->t_val = static_cast<int64_t>(static_cast<uint64_t>(r->t_val) & mask);
      cg_nodes.treeChanged = 1;
    }
  }
  // 2.13 narrowing through conversions
  if (dopetab[op] & DOP_DIVCLASS) {
    CgNode *res = narrowConversions(node);
    if (res != nullptr) return res;
  }
  // 2.14 a divisor or modulus wider than the assigned object
  if ((op == OP_ASDIV || op == OP_ASMOD) && r->t_op == CONV && r->t_left != nullptr) {
    CgNode *y = r->t_left;
    if (nodeSize(y) <= nodeSize(node) && nodeSize(node) < nodeSize(r) &&
        typeArith(y->t_type) == typeArith(node->t_type)) {
      nodeFree(r->t_right);
      freeAlone(r);
      node->t_right = convertTo(y, typeUnqual(node->t_type));
      return node;
    }
  }
  // 2.15 two shifts by constants
  if (opt && (dopetab[op] & DOP_SHIFT) && r != nullptr && r->t_op == CONST) {
    CgNode *res = mergeShifts(node);
    if (res != nullptr) return res;
  }
  // 2.16 masks
  if (op == OP_AND) {
    CgNode *res = andNarrowing(node);
    if (res != nullptr) return res;
    // 2.17
    if (opt) {
      res = maskBeforeShift(node);
      if (res != nullptr) return res;
    }
  }
  // 2.18 narrowable operators in the width of their source
  if (opt && (dopetab[op] & DOP_DIVCLASS) && op != OP_OR && !nodeIsFloat(node) && l != nullptr) {
    CgNode *res = narrowDivClass(node);
    if (res != nullptr) return res;
  }
  // 2.19 to 2.28 comparisons
  if (opIsComparison(op) && l != nullptr && r != nullptr) {
    CgNode *res = comparisonRules(node, opt);
    if (res != nullptr) return res;
    op = node->t_op;
  }
  // 2.29 linear terms
  if (node->t_op == OP_ADD || node->t_op == OP_SUB) {
    node = linearTerms(node);
    if (node->t_op != OP_ADD && node->t_op != OP_SUB && node->t_op != OP_ASADD &&
        node->t_op != OP_ASSUB)
      return node;
  }
  // 2.30 pointer offsets
  if (node->t_op == OP_ADD || node->t_op == OP_SUB || node->t_op == OP_ASADD ||
      node->t_op == OP_ASSUB)
    node = pointerOffset(node);
  // 2.31 the operator's own rules
  node = operatorRules(node);
  // 2.32 pointer values have the size of their targets
  DB_ASSERT(node->t_op == TYPE || !cg_points.pointGraphCompleted || node->t_op == CONV ||
            !isptr(node) || nodeIsNull(node) || typeIsKind(typeSub(node->t_type), T_FTN) ||
            pointSize(node->t_point) == nodeSize(node));
  return node;
}
