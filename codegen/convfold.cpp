// convfold: the two rewrites the simplification passes share.  convFold
// simplifies one conversion: constants are converted at once, conversions
// that change nothing disappear, conversions move into sequences,
// conditionals and the operands of arithmetic whose low bytes depend only
// on low bytes, and a narrowing read of an object becomes a narrower read.
// normaliseNode is the pre-pass of the optimisation driver: one-byte shift
// counts, subtraction as addition of a negation, double negations, and a
// few compound assignments of a variable to itself.
#include <cmath>
#include <cstring>

#include "alert.h"
#include "msgids.h"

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

bool isFloatType(CgType *t) { return typeArith(t) == ARITH_FLOAT; }

bool isPtrType(CgType *t) { return typeIsKind(t, T_PTR); }

// The conversion node's result: x in place of c, its TYPE node freed.
CgNode *dropConversion(CgNode *c, CgNode *x) {
  nodeFree(c->t_right);
  freeAlone(c);
  return x;
}

// A double truncated to an integer without undefined behaviour: values out
// of the 64-bit range saturate, NaN gives 0.
int64_t truncateDouble(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// The value reduced to the width of the type, with its signedness.
int64_t reduceTo(int64_t v, CgType *t) {
  uint32_t size = typeSize(t);
  if (size == 0 || size >= 8) return v;
  uint64_t mask = sizeMask(size);
  uint64_t u = static_cast<uint64_t>(v) & mask;
  if (typeArith(t) == ARITH_SIGNED && (u & (1ull << (8 * size - 1)))) u |= ~mask;
  return static_cast<int64_t>(u);
}

void narrowingWarning(CgNode *x, uint32_t targetSize) {
  if (targetSize >= nodeSize(x) || inLibraryCode()) return;
  CgType *u = typeUnqual(x->t_type);
  if (u != nullptr && u->t_item == T_BASIC && u->t_name != nullptr &&
      (strcmp(u->t_name, "ux") == 0 || strcmp(u->t_name, "x") == 0))
    return;
  alert_msgOnce(msg::conversion_to_shorter_data_type);
}

// Whether the two types count as one for dropping a conversion between them.
bool sameRepresentation(CgType *t, CgType *xt) {
  CgType *a = typeUnqual(t), *b = typeUnqual(xt);
  if (typeCompatible(a, b)) return true;
  if (isPtrType(a) || isPtrType(b)) return isPtrType(a) && isPtrType(b) && typePtrQualsMatch(a, b);
  return typeSize(a) == typeSize(b) && typeArith(a) == typeArith(b);
}

CgNode *floatTarget(CgNode *c, CgNode *x, CgType *T) {
  double v;
  if (x->t_op == CONST) {
    bool unsigned8 = typeSize(x->t_type) == 8 && typeArith(x->t_type) == ARITH_UNSIGNED;
    v = unsigned8 ? static_cast<double>(static_cast<uint64_t>(x->t_val))
                  : static_cast<double>(x->t_val);
  } else {
    v = x->t_fval;
  }
  nodeFree(x);
  nodeFree(c->t_right);
  c->t_left = c->t_right = nullptr;
  c->t_op = FCONST;
  c->t_fval = v;
  c->t_val = 0;
  c->t_type = T;
  c->t_need = 1;
  cg_nodes.treeChanged = 1;
  return c;
}

// Step 6 of convFold: x cannot simply be read at the new type.
CgNode *foldUnreadable(CgNode *c, CgNode *x, CgType *T, uint32_t S) {
  CgType *xt = x->t_type;
  bool floating = isFloatType(T) || isFloatType(xt);
  if (sameRepresentation(T, xt)) {
    x->t_type = typeSizedForPoint(xt, x->t_point);
    return dropConversion(c, x);
  }
  if (x->t_op == SEQ) {
    c->t_left = x->t_right;
    x->t_right = c;
    x->t_type = c->t_type;
    cg_nodes.treeChanged = 1;
    return x;
  }
  // (T)(a << n) as ((T)a) << n, while n is a count the narrow type has:
  // a larger one clears every bit of T, which only the wide shift shows.
  CgNode *count = x->t_op == OP_SHL ? x->t_right : nullptr;
  bool countFits =
      count != nullptr &&
      (count->t_op != CONST || (count->t_val >= 0 && count->t_val < 8 * static_cast<int64_t>(S)));
  if (x->t_op == OP_SHL && countFits && nodeSize(x) >= S && !isFloatType(T)) {
    c->t_left = x->t_left;
    x->t_left = c;
    x->t_type = c->t_type;
    cg_nodes.treeChanged = 1;
    return x;
  }
  if (x->t_op == CONV && x->t_left != nullptr) {
    CgNode *y = x->t_left;
    uint8_t ya = typeArith(y->t_type);
    if ((ya == ARITH_UNSIGNED || ya == ARITH_BIT) && !isFloatType(xt) && !isPtrType(xt) &&
        !isFloatType(T) && nodeSize(x) > nodeSize(y)) {
      c->t_need = x->t_need;
      c->t_left = dropConversion(x, y);
      return c;
    }
  }
  if (nodeSize(x) < S || floating || isBoolType(T)) return c;
  narrowingWarning(x, S);
  if (opIsLeaf(x->t_op)) return c;
  if (isPtrType(T) && typeSize(T) != typeSize(typeFromString("x"))) return c;
  if (x->t_op == CONV && x->t_left != nullptr) {
    CgNode *y = x->t_left;
    if (nodeSize(y) < S || isFloatType(y->t_type)) {
      uint8_t a = typeArith(T);
      if (a == typeArith(xt) && a == typeArith(y->t_type)) {
        c->t_left = dropConversion(x, y);
        return c;
      }
      return c;
    }
    c->t_left = dropConversion(x, y);
    return c;
  }
  if (x->t_op == OP_COND && x->t_right != nullptr && x->t_right->t_op == COLON) {
    CgNode *colon = x->t_right;
    CgNode *a = colon->t_left, *b = colon->t_right;
    if (a->t_op == CONV && b->t_op == CONV && !isFloatType(a->t_left->t_type) &&
        !isFloatType(b->t_left->t_type)) {
      CgNode *na = convNode(dropConversion(a, a->t_left), T);
      CgNode *nb = convNode(dropConversion(b, b->t_left), T);
      CgNode *cond = x->t_left;
      freeAlone(colon);
      freeAlone(x);
      nodeFree(c->t_right);
      freeAlone(c);
      return buildtree(OP_COND, cond, buildtree(COLON, na, nb));
    }
    return c;
  }
  uint64_t attr = dopetab[x->t_op];
  if ((attr & DOP_LOWBYTES) && !(attr & DOP_EFFECT)) {
    if (isPtrType(T) && isptr(x) && !typePtrQualsMatch(typeUnqual(T), typeUnqual(xt))) return c;
    bool binary = opIsBinary(x->t_op);
    if (binary && nodeSize(x->t_right) < S) return c;
    CgNode *typeNode = c->t_right;
    CgNode *l = nodeConvert(x->t_left, typeNode);
    l->t_point = c->t_point;
    l->t_type = typeSizedForPoint(l->t_type, l->t_point);
    CgNode *r = nullptr;
    if (binary) {
      r = x->t_right;
      if (!isptr(x) && !(attr & DOP_SHIFT)) {
        r = nodeConvert(r, typeNode);
        r->t_point = c->t_point;
        r->t_type = typeSizedForPoint(r->t_type, r->t_point);
      }
    }
    CgOp op = x->t_op;
    freeAlone(x);
    nodeFree(typeNode);
    freeAlone(c);
    return buildtree(op, l, r);
  }
  return c;
}

}  // namespace

CgNode *convFold(CgNode *c) {
  CgNode *x = c->t_left;
  CgNode *typeNode = c->t_right;
  if (x == nullptr || typeNode == nullptr) return c;
  CgType *T = typeNode->t_type;
  uint32_t S = typeSize(T);
  bool floatT = isFloatType(T);

  // Once pointers have their sizes, a pointer converted to another of the
  // same size that reaches the same objects (uint8_t * passed as const
  // uint8_t *) is the same address.
  if (cg_points.pointGraphCompleted && isptr(c) && isptr(x) && c->t_point != nullptr &&
      c->t_point == x->t_point && nodeSize(c) == nodeSize(x))
    return dropConversion(c, x);
  if (floatT && (x->t_op == CONST || x->t_op == FCONST)) return floatTarget(c, x, T);
  if (!floatT && x->t_op == FCONST) {
    int64_t v = isBoolType(T) ? (x->t_fval != 0.0 ? 1 : 0) : truncateDouble(x->t_fval);
    x->t_op = CONST;
    x->t_fval = 0;
    x->t_val = reduceTo(v, T);
    x->t_type = T;
    return dropConversion(c, x);
  }
  if (x->t_op == CONST && (typeIsBit(T) || isBoolType(T))) {
    x->t_val = typeIsBit(T) ? (x->t_val & 1) : (x->t_val != 0 ? 1 : 0);
    x->t_type = T;
    return dropConversion(c, x);
  }
  uint8_t ta = typeArith(T);
  if (x->t_op == CONST && (ta == ARITH_SIGNED || ta == ARITH_UNSIGNED)) {
    constCast(typeNode, x, 0);
    CgType *base = typeFtnArrayBase(T);
    if (base != nullptr && base->t_item == T_PTR) {
      CgSymbol *obj = constAddrSym(x->t_val, typeSub(T), T, true);
      if (obj != nullptr) {
        x->t_point = symAddrPoint(obj);
        x->t_pdeg = 0;
      }
    }
    x->t_type = typeSizedForPoint(x->t_type, x->t_point);
    return dropConversion(c, x);
  }
  if (x->t_op == OP_COND && x->t_right != nullptr && x->t_right->t_op == COLON &&
      nodeHoldsBytes(x->t_right->t_left, S) && nodeHoldsBytes(x->t_right->t_right, S)) {
    CgNode *colon = x->t_right;
    CgNode *a = convNode(colon->t_left, T);
    CgNode *b = convNode(colon->t_right, T);
    CgNode *cond = x->t_left;
    freeAlone(colon);
    freeAlone(x);
    nodeFree(typeNode);
    freeAlone(c);
    return buildtree(OP_COND, cond, buildtree(COLON, a, b));
  }
  bool readable = nodeHoldsBytes(x, S) || (x->t_op == REG && nodeSize(x) == S);
  if (!readable || floatT || isFloatType(x->t_type) || isBoolType(T))
    return foldUnreadable(c, x, T, S);
  if (x->t_op != OP_HASH) narrowingWarning(x, S);
  // a sequence is read through the value it ends in: that value is read in
  // the narrower type too, as the sequence around it is
  for (CgNode *v = x;; v = v->t_right) {
    v->t_type = typeSizedForPoint(typeAddQual(T, typeQualBits(v->t_type)), v->t_point);
    if (v->t_op != SEQ || v->t_right == nullptr) break;
  }
  return dropConversion(c, x);
}

CgNode *normaliseNode(void *context, CgNode *node, bool conditional, bool control, bool valueUsed) {
  (void)context;
  (void)conditional;
  (void)control;
  (void)valueUsed;
  CgOp op = node->t_op;
  if ((dopetab[op] & DOP_SHIFT) && node->t_right != nullptr && nodeSize(node->t_right) > 1) {
    CgType *byte = typeFindBasic(1, typeArith(node->t_right->t_type));
    if (byte != nullptr) node->t_right = buildtree(CONV, node->t_right, nodeNewType(byte));
    return node;
  }
  if (op == OP_SUB) {
    CgNode *r = node->t_right;
    CgNode *skipped = belowConv(r);
    if (isConstLeaf(skipped)) skipped->t_flag |= NF_QUIET;
    if (isptr(node) && nodeSize(r) < nodeSize(node)) {
      CgType *t = typeFindBasic(nodeSize(node), typeArith(skipped->t_type));
      if (t != nullptr) r = convertTo(r, t);
    }
    node->t_op = OP_ADD;
    node->t_right = buildtree(OP_NEG, r, nullptr);
    cg_nodes.treeChanged = 1;
    return node;
  }
  if (op == OP_NEG && node->t_left != nullptr) {
    CgNode *x = node->t_left;
    if (x->t_op == OP_NEG) {
      CgNode *inner = x->t_left;
      freeAlone(x);
      freeAlone(node);
      return inner;
    }
    if (x->t_op == FCONST) {
      x->t_fval = -x->t_fval;
      freeAlone(node);
      return x;
    }
    if (typeArith(x->t_type) == ARITH_BIT) {
      freeAlone(node);
      return x;
    }
    return node;
  }
  CgNode *l = node->t_left, *r = node->t_right;
  if ((op == ASAND || op == ASOR) && l != nullptr && r != nullptr && l->t_op == ID &&
      r->t_op == ID && l->t_sym == r->t_sym) {
    treeFree(r);
    freeAlone(node);
    return l;
  }
  if (op == OP_ASXOR && l != nullptr && r != nullptr && l->t_op == ID) {
    if (nodeIsZero(r)) {
      treeFree(r);
      freeAlone(node);
      return l;
    }
    if (r->t_op == ID && r->t_sym == l->t_sym) {
      r->t_op = CONST;
      r->t_sym = nullptr;
      r->t_val = 0;
      r->t_point = nullptr;
      r->t_pdeg = 0;
      r->t_type = typeUnqual(l->t_type);
      node->t_op = ASSIGN;
      cg_nodes.treeChanged = 1;
      return node;
    }
  }
  if ((op == ASAND || op == ASOR || op == OP_ASXOR) && l != nullptr && r != nullptr &&
      l->t_op == BITFIELD && l->t_bitfield != nullptr && r->t_op == CONST) {
    uint32_t w = l->t_bitfield->s_bitwidth;
    uint32_t limit = longLongEnabled() ? 64 : 32;
    if (w < limit) {
      uint64_t mask = (1ull << w) - 1;
      if (static_cast<uint64_t>(r->t_val) & ~mask) {
        r->t_val = static_cast<int64_t>(static_cast<uint64_t>(r->t_val) & mask);
        cg_nodes.treeChanged = 1;
        if (cg_run.warningLevel < 0)
          cg_optim.pendingWarning = msg::constant_truncated_to_bitfield_width;
      }
    }
  }
  return node;
}
