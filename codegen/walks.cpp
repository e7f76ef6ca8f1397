// walks: the tree walk, the search, side effects and operand overlap, and
// the node queries.
#include "cg_tree.h"

#include "alert.h"
#include "msgids.h"
#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_node.h"
#include "cg_optim.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"

namespace {

// The scratch sets of nodeOperandsOverlap, made on first use.
struct OverlapScratch {
  ptrset *left, *right, *points;
};
OverlapScratch scratch;

CgType *unwrapOnce(CgType *t) { return t != nullptr && t->t_item == T_QUAL ? t->t_sub : t; }

bool isVolatile(CgType *t) { return (typeQualBits(t) & QUAL_VOLATILE) != 0; }

uint32_t sideEffectsOf(CgNode *n) { return n != nullptr ? nodeSideEffects(n) : 0; }

// The classes of a node's operands.
uint32_t operandClasses(CgNode *n) {
  uint32_t c = 0;
  if (!opIsLeaf(n->t_op)) c |= sideEffectsOf(n->t_left);
  if (opIsBinary(n->t_op)) c |= sideEffectsOf(n->t_right);
  return c;
}

bool setsShare(ptrset *a, ptrset *b) {
  for (ptrset_iterReset(a); ptrset_iterDone(a, ptrset_iterHasNext(a));)
    if (ptrset_contains(b, ptrset_iterNext(a))) {
      ptrset_iterDone(a, 0);
      return true;
    }
  return false;
}

bool overlapOf(CgNode *node) {
  if (scratch.left == nullptr) {
    scratch.left = ptrset_new(nullptr);
    scratch.right = ptrset_new(nullptr);
    scratch.points = ptrset_new(nullptr);
  }
  ptrset_empty(scratch.left);
  ptrset_empty(scratch.right);
  ptrset_empty(scratch.points);
  uint32_t l = treeSymbols(node->t_left, scratch.left, scratch.points);
  pointTargetSyms(scratch.left, scratch.points);
  ptrset_empty(scratch.points);
  uint32_t r = treeSymbols(node->t_right, scratch.right, scratch.points);
  pointTargetSyms(scratch.right, scratch.points);
  ptrset_empty(scratch.points);

  if (ptrset_isEmpty(scratch.left) || ptrset_isEmpty(scratch.right)) return false;
  if ((l | r) & TS_UNKNOWN_TARGETS) return true;
  if ((l & TS_FOREIGN_PARAM) && (r & TS_CALL)) return true;
  if (setsShare(scratch.left, scratch.right)) return true;
  bool leftHasArea = false;
  ptrset *ls = scratch.left;
  for (ptrset_iterReset(ls); ptrset_iterDone(ls, ptrset_iterHasNext(ls));) {
    CgSymbol *s = static_cast<CgSymbol *>(ptrset_iterNext(ls));
    if (s->s_flags & SF_AREA) leftHasArea = true;
    // An object that lives in a parameter or auto area overlaps with that
    // area as a whole.
    if ((s->s_flags & SF_IN_AREA) && s->s_owner != nullptr && s->s_owner->s_parea != nullptr &&
        ptrset_contains(scratch.right, s->s_owner->s_parea)) {
      ptrset_iterDone(ls, 0);
      return true;
    }
  }
  if (leftHasArea) {
    ptrset *rs = scratch.right;
    bool frame = mach_resultSharesFrame();
    for (ptrset_iterReset(rs); ptrset_iterDone(rs, ptrset_iterHasNext(rs));) {
      CgSymbol *s = static_cast<CgSymbol *>(ptrset_iterNext(rs));
      bool local = s->s_storage == ST_PARAM ||
                   (frame && (s->s_storage == ST_AUTO || (s->s_flags & SF_IN_AREA)));
      if (local && s->s_owner != nullptr && s->s_owner->s_parea != nullptr &&
          ptrset_contains(scratch.left, s->s_owner->s_parea)) {
        ptrset_iterDone(rs, 0);
        return true;
      }
    }
  }
  return false;
}

// Whether the constants that the walk from top down to the conversion conv
// passed keep a value of the width of answer (zero-filled) within that
// width, as the division class needs: the whole value, not only its low
// bytes, is taken from the narrow operand.  An "|" or "^" with a constant
// bit above that width sets it ((int)(a | 0x8000) ^ b is no byte value), and
// a quotient by a negative constant is negative.
bool constantsKeepWidth(CgNode *top, CgNode *conv, CgNode *answer, uint64_t viaClass) {
  if (viaClass != DOP_DIVCLASS) return true;
  uint32_t bits = 8 * nodeSize(answer);
  for (CgNode *n = top; n != conv; n = n->t_left) {
    if (!opIsBinary(n->t_op)) continue;
    uint32_t size = nodeSize(n);
    if (size == 0 || size > 8) return false;
    uint64_t mask = size == 8 ? ~0ull : (1ull << (8 * size)) - 1;
    uint64_t c = static_cast<uint64_t>(n->t_right->t_val) & mask;
    if ((n->t_op == OP_OR || n->t_op == OP_XOR) && bits < 64 && (c >> bits) != 0) return false;
    if (n->t_op == OP_DIV && typeArith(n->t_type) == ARITH_SIGNED && ((c >> (8 * size - 1)) & 1))
      return false;
  }
  return true;
}

CgNode *narrowSource(CgNode *node, uint64_t viaClass) {
  CgNode *n = node;
  while (n != nullptr && n->t_op != CONV) {
    if (opIsLeaf(n->t_op) || !(dopetab[n->t_op] & viaClass)) return nullptr;
    if (opIsBinary(n->t_op) && (n->t_right == nullptr || n->t_right->t_op != CONST)) return nullptr;
    n = n->t_left;
  }
  if (n == nullptr) return nullptr;
  CgNode *operand = n->t_left;
  if (operand == nullptr || nodeSize(operand) == 0) return nullptr;
  if (nodeSize(n) > nodeSize(operand)) {
    if (isptr(operand) && nodeSize(operand) < mach_defaultCodePtrSize()) return nullptr;
    if (typeArith(n->t_type) != ARITH_FLOAT && typeArith(operand->t_type) == ARITH_UNSIGNED) {
      CgNode *deeper = narrowSource(operand, viaClass);
      if (deeper != nullptr && constantsKeepWidth(node, n, deeper, viaClass)) return deeper;
      return constantsKeepWidth(node, n, operand, viaClass) ? operand : nullptr;
    }
  }
  return nullptr;
}

CgNode *belowConversions(CgNode *n) {
  while (n != nullptr && n->t_op == CONV) n = n->t_left;
  return n;
}

}  // namespace

CgNode *treeWalk(uint32_t order, void *context, CgNode *node, CgWalkFunc callback, bool conditional,
                 bool control, bool valueUsed) {
  if (node == nullptr) return nullptr;
  DB_ASSERT(node->t_flag & NODEINUSE);
  if (node->t_flag & NF_RETSTORE) control = true;
  uint32_t steps = order;
  if (node->t_op == SEQ) {
    if (steps == WALK_IN_RL) steps = WALK_IN_LR;
    if (steps == WALK_POST_RL) steps = WALK_POST_LR;
    if (steps == WALK_PRE_RL) steps = WALK_PRE_LR;
  }
  for (; steps != 0; steps >>= 3) {
    uint32_t step = steps & 7;
    if (step & 4) {
      CgNode *r = callback(context, node, conditional, control, valueUsed);
      if (r == nullptr) return node;
      node = r;
    } else if (step & 2) {
      if (node->t_list != nullptr)
        for (uint32_t i = 0; i < vec_size(node->t_list); ++i) {
          CgNode *e = static_cast<CgNode *>(vec_elementAt(node->t_list, i));
          CgNode *w = treeWalk(order, context, e, callback, conditional, control, true);
          if (w != e) vec_setAt(node->t_list, w, i);
        }
      if (opIsBinary(node->t_op)) {
        bool cond = conditional || (dopetab[node->t_op] & (DOP_SEQUENCED | DOP_BRANCHING)) ==
                                       (DOP_SEQUENCED | DOP_BRANCHING);
        node->t_right = treeWalk(order, context, node->t_right, callback, cond, control, true);
      }
    } else if (step & 1) {
      if (!opIsLeaf(node->t_op)) {
        bool ctl = control || (dopetab[node->t_op] & DOP_CONTROL);
        node->t_left =
            treeWalk(order, context, node->t_left, callback, conditional, ctl, node->t_op != SEQ);
      }
    }
  }
  return node;
}

CgNode *treeFind(CgNode *tree, void *context, CgFindFunc predicate) {
  while (tree != nullptr) {
    if (predicate(tree, context)) return tree;
    if (tree->t_list != nullptr)
      for (uint32_t i = 0; i < vec_size(tree->t_list); ++i) {
        CgNode *hit =
            treeFind(static_cast<CgNode *>(vec_elementAt(tree->t_list, i)), context, predicate);
        if (hit != nullptr) return hit;
      }
    if (opIsLeaf(tree->t_op)) return nullptr;
    if (opIsBinary(tree->t_op)) {
      CgNode *hit = treeFind(tree->t_right, context, predicate);
      if (hit != nullptr) return hit;
    }
    tree = tree->t_left;
  }
  return nullptr;
}

bool treeHasCall(const CgNode *tree) {
  if (tree == nullptr) return false;
  if (tree->t_op == CALL || tree->t_op == CALLZAP) return true;
  if (tree->t_list != nullptr)
    for (uint32_t i = 0; i < vec_size(tree->t_list); ++i)
      if (treeHasCall(static_cast<const CgNode *>(vec_elementAt(tree->t_list, i)))) return true;
  if (opIsLeaf(tree->t_op)) return false;
  return treeHasCall(tree->t_left) || treeHasCall(tree->t_right);
}

uint32_t nodeSideEffects(CgNode *node) {
  if (node == nullptr) return 0;
  if (node->t_op == LABEL) return SE_LABEL;
  if (node->t_flag & (NF_SIDEEFFECT | NF_VOLATILE | NF_PURE)) return node->t_flag & 3;
  uint32_t own = SE_EFFECT, read = 0;
  if (node->t_op == ID && node->t_sym != nullptr) {
    const CgSymbol *s = node->t_sym;
    bool absOrExtern = (s->s_flags & (ABSADDR | SF_EXTERN)) != 0;
    if (absOrExtern && (s->s_track & TR_OUTSIDE)) {
      own = 3;
      read = 2;
    } else if (absOrExtern && isVolatile(node->t_type)) {
      own = 3;
      read = 2;
    }
  } else if (node->t_op == STAR && isVolatile(node->t_type)) {
    own = 3;
    read = 2;
  }
  uint64_t attr = dopetab[node->t_op];
  uint32_t cls;
  bool plain = !(attr & DOP_EFFECT);
  if (!plain && opIsAssign(node->t_op)) {
    CgNode *dst = node->t_left;
    if (cg_points.pointGraphCompleted && dst != nullptr && dst->t_op == STAR) {
      CgNode *ptr = dst->t_left;
      CgPoint *pt = ptr != nullptr ? ptr->t_point : nullptr;
      if (pt != nullptr && ptrset_isEmpty(pt->p_targets)) {
        const char *name = pt->p_sym != nullptr && pt->p_sym->s_basename != nullptr
                               ? pt->p_sym->s_basename
                               : "unknown";
        alert_msgOnce(msg::pointer_in_expression_may_have_no, name);
        plain = true;
      }
    }
    if (dst != nullptr && dst->t_op == ID && dst->t_sym != nullptr &&
        dst->t_sym->s_space == cg_spaces.null && cg_spaces.null != nullptr)
      plain = true;
  }
  cls = (plain ? read : own) | operandClasses(node);
  cls &= 3;
  node->t_flag |= cls;
  if (cls == 0) node->t_flag |= NF_PURE;
  return cls;
}

uint32_t treeSymbols(CgNode *tree, ptrset *symbols, ptrset *points) {
  uint32_t flags = 0;
  while (tree != nullptr) {
    if (tree->t_op == CALL) flags |= TS_CALL;
    if (tree->t_op == STAR) {
      if (cg_points.pointGraphCompleted) {
        if (tree->t_left != nullptr && tree->t_left->t_point != nullptr)
          ptrset_add(points, tree->t_left->t_point);
      } else {
        flags |= TS_UNKNOWN_TARGETS;
      }
    }
    if (tree->t_op == ID && tree->t_sym != nullptr) {
      CgSymbol *s = tree->t_sym;
      ptrset_add(symbols, s);
      if (((s->s_flags & SF_AREA) || s->s_storage == ST_PARAM) && s->s_owner != cg_run.curFunc)
        flags |= TS_FOREIGN_PARAM;
    }
    if (opIsLeaf(tree->t_op)) break;
    if (opIsBinary(tree->t_op)) flags |= treeSymbols(tree->t_right, symbols, points);
    tree = tree->t_left;
  }
  return flags;
}

bool nodeOperandsOverlap(CgNode *node) {
  if (node->t_flag & NF_MAYOVERLAP) return true;
  if (node->t_flag & NF_NOOVERLAP) return false;
  if (!opIsBinary(node->t_op)) return false;
  bool overlap = overlapOf(node);
  node->t_flag |= overlap ? NF_MAYOVERLAP : NF_NOOVERLAP;
  return overlap;
}

bool callHasTrack(CgNode *node, uint64_t bits, bool variadicOnly) {
  if (node == nullptr) return false;
  if (node->t_sym != nullptr && (node->t_sym->s_track & bits)) return true;
  if (opIsLeaf(node->t_op)) return false;
  CgNode *left = node->t_left;
  if (node->t_op == CALL || node->t_op == CALLZAP) {
    CgSymbol *fn = node->t_funptr;
    if (fn == nullptr && left != nullptr && left->t_op == ID) fn = left->t_sym;
    if (fn != nullptr && (fn->s_track & bits)) return true;
    if (fn != nullptr && fn->s_parea != nullptr && (fn->s_parea->s_track & bits)) return true;
  }
  if (left != nullptr && left->t_op == STAR && left->t_left != nullptr)
    return pointTargetsTrack(left->t_left->t_point, bits, variadicOnly);
  return false;
}

uint32_t nodeSize(CgNode *node) {
  DB_ASSERT(node && node->t_type);
  return node != nullptr ? typeSize(node->t_type) : 0;
}

uint32_t nodePointeeSize(CgNode *node) {
  if (!isptr(node)) return 1;
  return typeSize(unwrapOnce(node->t_type)->t_sub);
}

uint64_t nodeValueMask(CgNode *node) {
  if (node->t_op == BITFIELD && node->t_bitfield != nullptr) {
    uint32_t w = node->t_bitfield->s_bitwidth;
    uint32_t limit = longLongEnabled() ? 64 : 32;
    return w >= limit ? ~0ull : (1ull << w) - 1;
  }
  if (isBoolType(node->t_type)) return 1;
  uint32_t size = nodeSize(node);
  if (size == 0) return typeIsBit(node->t_type) ? 1 : 0;
  return sizeMask(size);
}

uint64_t sizeMask(uint32_t size) {
  DB_ASSERT(size <= sizeof(uint64_t));
  return size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
}

uint64_t typeValueMask(CgType *type) { return sizeMask(typeSize(type)); }

bool isptr(CgNode *node) {
  if (node == nullptr) return false;
  CgType *t = unwrapOnce(node->t_type);
  return t != nullptr && t->t_item == T_PTR;
}

bool nodeIsStruct(CgNode *node) {
  CgType *t = node != nullptr ? node->t_type : nullptr;
  while (t != nullptr && (t->t_item == T_ARRAY || t->t_item == T_QUAL)) t = t->t_sub;
  return t != nullptr && t->t_item == T_STRUCT;
}

bool nodeIsSimple(CgNode *node) {
  CgNode *n = belowConversions(node);
  if (n == nullptr) return false;
  // The constant leaves are the leaves whose result type rule is "l".
  if (opIsLeaf(n->t_op) && (dopetab[n->t_op] & DOPTYPE) == DT_LONG) return true;
  return mach_isConstAddr(n);
}

bool nodeIsZero(CgNode *node) {
  CgNode *n = belowConversions(node);
  if (n == nullptr) return false;
  return (n->t_op == CONST && n->t_val == 0) || (n->t_op == FCONST && n->t_fval == 0.0);
}

bool nodeIsNull(CgNode *node) {
  DB_ASSERT(node != NULL);
  if (!isptr(node)) return false;
  return (node->t_op == CONST && node->t_val == 0) || node->t_point == nullptr;
}

uint32_t constBitPos(uint64_t value, CgNode *node) {
  uint64_t v = value & sizeMask(nodeSize(node));
  if (v == 0 || (v & (v - 1)) != 0) return 0;
  return static_cast<uint32_t>(__builtin_ctzll(v)) + 1;
}

CgType *constCast(CgNode *typeNode, CgNode *constNode, int ignored) {
  (void)ignored;
  CgType *t = typeNode->t_type;
  uint64_t v = static_cast<uint64_t>(constNode->t_val);
  if (typeNode->t_op == BITFIELD && typeNode->t_bitfield != nullptr &&
      typeNode->t_bitfield->s_bitwidth == 1) {
    constNode->t_val = static_cast<int64_t>(v & 1);
    constNode->t_type = t;
    return t;
  }
  if (isBoolType(t) || (typeSize(t) == 0 && typeIsBit(t))) {
    constNode->t_val = static_cast<int64_t>(v & 1);
    constNode->t_type = t;
    return t;
  }
  uint32_t s = typeSize(t);
  if (s >= 1 && s <= 7) {
    uint32_t bits = 8 * s;
    uint64_t mask = (1ull << bits) - 1;
    uint8_t arith = typeArith(t);
    bool isSigned = arith == ARITH_SIGNED;
    auto signExtend = [&](uint64_t x) {
      uint64_t sign = 1ull << (bits - 1);
      return (x & sign) ? x | ~mask : x;
    };
    if (unwrapOnce(t) == cg_types.t_index && cg_types.t_index != nullptr) {
      v = signExtend(v & mask);
    } else if (arith == ARITH_FLOAT) {
      v &= mask;
    } else {
      int64_t value = constNode->t_val;
      int64_t range = static_cast<int64_t>(1ull << (isSigned ? bits - 1 : bits));
      if (value < -range || value > range - 1) {
        CgSymbol *fn = cg_run.curFunc;
        bool library = fn != nullptr && (fn->s_flags & SF_LIBRARY);
        if (!(constNode->t_flag & NF_QUIET) && !library)
          alert_msg(msg::arithmetic_overflow_in_constant_expression);
      }
      v &= mask;
      if (isSigned) v = signExtend(v);
    }
    constNode->t_val = static_cast<int64_t>(v);
  }
  constNode->t_type = t;
  return t;
}

CgType *nodeOffsetType(CgNode *node, uint8_t arithClass) {
  uint8_t arith = arithClass;
  if (cg_points.pointGraphCompleted && isptr(node) && node->t_point != nullptr) {
    uint32_t largest = 0;
    ptrset *targets = node->t_point->p_targets;
    if (targets != nullptr)
      for (ptrset_iterReset(targets); ptrset_iterDone(targets, ptrset_iterHasNext(targets));) {
        CgPoint *p = static_cast<CgPoint *>(ptrset_iterNext(targets));
        CgSymbol *s = p != nullptr ? p->p_sym : nullptr;
        if (s == nullptr) continue;
        uint32_t size = typeSize(s->s_type);
        if (size == 0 && (s->s_flags & SF_EXTERN)) size = 65535;
        if (size > largest) largest = size;
      }
    uint32_t size = 0;
    if (largest != 0) {
      uint32_t span = arith == ARITH_SIGNED ? largest * 2 : largest;
      size = intSizeFor(span - 1);
      if (size > nodeSize(node)) {
        arith = ARITH_UNSIGNED;
        size = nodeSize(node);
      }
    }
    uint32_t ptr = pointSize(node->t_point);
    if (ptr > size) size = ptr;
    if (size == 0) size = 1;
    return typeFindBasic(size, arith);
  }
  uint32_t size = nodeSize(node);
  return typeFindBasic(size != 0 ? size : 1, arith);
}

CgNode *nodeNarrowSource(CgNode *node) { return narrowSource(node, DOP_LOWBYTES); }

CgNode *nodeNarrowSourceDiv(CgNode *node) { return narrowSource(node, DOP_DIVCLASS); }

uint32_t levelFromMask(uint32_t mask) {
  DB_ASSERT(mask <= (1 << (2 + 1)));
  if (mask <= 1) return 0;
  return 31 - static_cast<uint32_t>(__builtin_clz(mask));
}

uint16_t funcSignature(CgSymbol *sym) {
  CgType *f = unwrapOnce(sym->s_type);
  DB_ASSERT(f->t_item == T_FTN);
  if (f == nullptr || f->t_item != T_FTN) return 0;
  uint32_t size = typeSize(sym->s_type);
  // The class is that of the value the function returns.
  uint8_t arith = typeArith(f->t_sub);
  uint32_t sig = size >= 8 ? 7 : size;
  switch (arith) {
    case ARITH_SIGNED:
      break;
    case ARITH_UNSIGNED:
      sig |= 0x8;
      break;
    case ARITH_FLOAT:
      sig |= 0x10;
      break;
    default:
      sig |= 0x18;
      break;
  }
  uint32_t count = f->t_dim & 0xFF;
  if (((f->t_bits & TF_FTN_F) || (sym->s_flags & 0x40)) && count != 0) sig |= 0x20;
  if (cg_run.modeWord & cg_target.autostaticMode) {
    sig |= 0x40;
    if ((f->t_bits & TF_VARIADIC) || (sym->s_flags & 0x10)) sig |= 0x200;
  }
  uint64_t quals = typeQualBits(sym->s_type);
  if (quals & QUAL_NEAR) sig |= 0x80;
  if (quals & QUAL_FAR) sig |= 0x100;
  if (quals & ~0x7FFFull) sig |= 0x400;
  sig |= count << 12;
  return static_cast<uint16_t>(sig);
}

// ---------------------------------------------------------------------------
// Node queries the back ends answer their target operations with where
// both builds mean the same

// The letter of a size in run-time routine names (putwsize).
char nodeSizeLetter(uint32_t size) {
  switch (size) {
    case 0:
      return 'v';
    case 1:
      return 'b';
    case 2:
      return 'w';
    case 3:
      return 't';
    case 4:
      return 'l';
    case 8:
      return 'o';
    default:
      alert_msg(msg::bad_putwsize);
      return '\0';
  }
}

// The byte that holds the single set (or clear) bit of a mask constant
// (mach_maskByteIndex).
uint32_t nodeMaskByteIndex(CgNode *constant) {
  uint64_t mask = sizeMask(nodeSize(constant));
  uint64_t v = static_cast<uint64_t>(constant->t_val) & mask;
  for (uint64_t m : {v, ~v & mask})
    if (m != 0 && (m & (m - 1)) == 0) return static_cast<uint32_t>(__builtin_ctzll(m) / 8);
  return 0;
}

// Whether a tree is an address known at link time (mach_isConstAddr).
bool nodeIsConstAddr(CgNode *tree) {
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
           nodeIsConstAddr(tree->t_left);
  return false;
}

// The weight that orders operands (mach_nodeWeight).
uint32_t nodeOperandWeight(CgNode *tree) {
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

// Whether an increment or decrement goes through a temporary: a float or
// bit operand (mach_incDecViaTemp).
bool nodeIncDecViaTemp(CgNode *node) {
  CgNode *x = node->t_left;
  return x != nullptr && (typeArith(x->t_type) == ARITH_FLOAT || typeArith(x->t_type) == ARITH_BIT);
}

// Whether x = a op b is worth splitting into x = a; x op= b: not for
// products, quotients and remainders, always for additions and
// subtractions of four-byte integers, never for a byte or float result,
// otherwise unless the operand under the conversions is a call, an object,
// a product, a quotient or a remainder (mach_worthTemp).
bool nodeWorthTemp(CgNode *value) {
  constexpr CgOp MOD = 8, MUL = 19, DIV = 31;
  CgOp op = value->t_op;
  if (op == MOD || op == MUL || op == DIV) return false;
  if ((op == OP_ADD || op == OP_SUB) && nodeSize(value) == 4 &&
      typeArith(value->t_type) != ARITH_FLOAT)
    return true;
  if (nodeSize(value) == 1 || typeArith(value->t_type) == ARITH_FLOAT) return false;
  CgNode *n = value;
  while (n->t_op == CONV) {
    n = n->t_left;
    if (n == nullptr || typeArith(n->t_type) == ARITH_FLOAT) return false;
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
