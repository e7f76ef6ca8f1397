/*
 * Builds, folds, compares and copies the assembler's expression trees. While a value is being
 * built, expr_unary and expr_binary work out at once what constant operands allow; otherwise the
 * value becomes an operator node whose operands are copied into the shared pool asm_exprs.
 * expr_fold later walks a tree bottom up, puts symbol values in place of symbol names and computes
 * what has become constant through foldUnary and foldBinary. An AsmExpr copied by assignment
 * shares its operand nodes, and folding changes those in place, so a caller that needs an
 * independent tree goes through copyexpr.
 */
#include "asmexpr.h"

#include <algorithm>
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "symtab.h"

AsmExprState asm_exprs;

// The pool is a deque because appending to it leaves existing elements where they are; v_left and
// v_right are plain pointers into it and would dangle if a growing container moved its nodes.
AsmExpr *expr_new(const AsmExpr &init) { return &asm_exprs.pool.emplace_back(init); }

bool expr_isConstKind(uint8_t kind) { return kind == EXPR_CONST || kind == EXPR_RCVAL; }

bool expr_isUnaryKind(uint8_t kind) {
  switch (kind) {
    case EXPR_LOW:
    case EXPR_HIGH:
    case EXPR_NOT:
    case EXPR_NEG:
    case EXPR_ARM8R:
    case EXPR_ABS:
      return true;
    default:
      return false;
  }
}

bool expr_isBinaryKind(uint8_t kind) {
  // The range test relies on the codes 4 to 12 all being binary operators; the other three lie
  // outside it and are named one by one.
  return (kind >= EXPR_ADD && kind <= EXPR_XOR) || kind == EXPR_BIT || kind == EXPR_MOD ||
         kind == EXPR_ASHR;
}

AsmExpr expr_const(int64_t value) {
  AsmExpr e;
  e.v_offs = value;
  return e;
}

static AsmExpr reference(uint8_t kind, AsmSymbol *sym, int64_t offset) {
  AsmExpr e;
  e.v_rtype = kind;
  e.v_sym = sym;
  e.v_offs = offset;
  return e;
}

AsmExpr expr_symbolRef(AsmSymbol *sym, int64_t offset) {
  return reference(EXPR_SYMBOL, sym, offset);
}

AsmExpr expr_psectRel(AsmSymbol *psect, int64_t offset) {
  return reference(EXPR_PSECT, psect, offset);
}

// ---------------------------------------------------------------------------
// Arithmetic: modulo 2^64 through unsigned values, shift counts modulo 64.

static uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
static int64_t S(uint64_t v) { return static_cast<int64_t>(v); }

static int64_t add(int64_t a, int64_t b) { return S(U(a) + U(b)); }
static int64_t sub(int64_t a, int64_t b) { return S(U(a) - U(b)); }

// Negating through unsigned keeps the most negative value defined: it has no positive counterpart
// and comes back unchanged.
static int64_t absValue(int64_t v) { return v < 0 ? S(0 - U(v)) : v; }

// Quotient truncated toward zero and remainder with the sign of the
// dividend.  A zero divisor gives 0 and the quotient of the most negative
// value by -1 wraps to that value; both are reported.
static int64_t divide(int64_t l, int64_t r, bool remainder) {
  if (r == 0) {
    alert_msg(msg::division_by_zero_in_a_constant);
    return 0;
  }
  // Division by -1 is kept away from the / and % operators below, because INT64_MIN / -1
  // overflows, which is undefined in C++. The remainder by -1 is 0 for every dividend.
  if (r == -1) {
    if (remainder) return 0;
    if (l == INT64_MIN) alert_msg(msg::constant_division_overflows_64_bits);
    return S(0 - U(l));
  }
  return remainder ? l % r : l / r;
}

// The value of binary kind `kind` for two constants.
static int64_t foldBinary(uint8_t kind, int64_t l, int64_t r) {
  switch (kind) {
    case EXPR_ADD:
      return add(l, r);
    case EXPR_SUB:
      return sub(l, r);
    case EXPR_MUL:
      return S(U(l) * U(r));
    case EXPR_DIV:
      return divide(l, r, false);
    case EXPR_MOD:
      return divide(l, r, true);
    case EXPR_SHL:
      // Shifting a 64-bit value by 64 or more is undefined in C++, hence the mask: a count of 65
      // shifts by 1, a count of -1 by 63.
      return S(U(l) << (U(r) & 63));
    case EXPR_SHR:
    case EXPR_ASHR:
      // The left operand is signed here, so both kinds bring in copies of the sign bit: -8 shifted
      // by 1 gives -4.
      return l >> (U(r) & 63);
    case EXPR_AND:
      return l & r;
    case EXPR_OR:
      return l | r;
    case EXPR_XOR:
      return l ^ r;
    default:
      return l;
  }
}

// Drops the low 8 mantissa bits of the single with rounding, keeping sign, 8 exponent bits and 15
// mantissa bits. 1.0 is 0x3F800000: e is 127, m is 0, and the result is 127 << 15 = 0x3F8000.
uint32_t expr_float24(uint64_t value) {
  uint32_t f = static_cast<uint32_t>(value);
  // With the exponent and the upper mantissa bits all zero the result is plain 0, and the sign
  // goes too: 0x80000000 gives 0.
  if ((f & 0x7FFFFF80u) == 0) return 0;
  uint32_t e = (f >> 23) & 0xFF;
  uint32_t m = f & 0x7FFFFF;
  uint32_t r;
  // From this mantissa on, rounding carries out of the 15 bits kept, and the mask in the other
  // branch would lose the carry. It goes into the exponent instead: 0x3FFFFFFF becomes 128 << 15 =
  // 0x400000, which is 2.0. Exponent 255 has no successor and gives 0x7FFFFF.
  if (m >= 0x7FFF80)
    r = e < 255 ? (e + 1) << 15 : 0x7FFFFF;
  else
    r = (((m + 0x800080) >> 8) & 0x7FFF) | (e << 15);
  if (f & 0x80000000u) r |= 0x800000;
  return r;
}

// Codes the value as an 8-bit number b rotated right by an even amount r, with r / 2 in bits 8 to
// 11. For 0x3F0, s is 4, b is 0x3F and r is 28, so the answer is 0xE3F.
int64_t expr_arm8r(uint64_t value) {
  uint32_t x = static_cast<uint32_t>(value);
  if (x < 256) return x;
  if (x & 1) return -1;
  // x cannot be 0 here, since values below 256 have returned; __builtin_ctz is undefined for 0.
  unsigned s = static_cast<unsigned>(__builtin_ctz(x));
  if (x & ~(uint64_t{0xFF} << s)) return -1;
  uint32_t b = x >> s;
  uint32_t r = 32 - s;
  // Only even rotations can be coded, so an odd shift moves one place into b. 0x200 has s = 9 and
  // b = 1, which becomes b = 2 with r = 24, coded 0xC02. 0x1FE would need b = 510, which does not
  // fit 8 bits, and gives -1.
  if (s & 1) {
    b *= 2;
    r = 33 - s;
    if (b > 255) return -1;
  }
  return static_cast<int64_t>(((r >> 1) << 8) | b);
}

static int64_t foldUnary(uint8_t kind, int64_t c) {
  switch (kind) {
    case EXPR_LOW:
      return c & 0xFF;
    case EXPR_HIGH:
      return (c >> 8) & 0xFF;
    case EXPR_NOT:
      return ~c;
    case EXPR_NEG:
      return S(0 - U(c));
    case EXPR_ARM8R:
      return expr_arm8r(U(c));
    case EXPR_ABS:
      return absValue(c);
    default:
      return c;
  }
}

// ---------------------------------------------------------------------------
// Building

// Whether an operator over trees of these shapes stays within the bounds of
// a value; error 839 when it does not.
static bool fitsBounds(uint32_t depth, uint32_t operators) {
  // Callers test the 32-bit sums here before they narrow them to the 16-bit fields, so a tree that
  // passes is stored with its true depth and count.
  if (depth <= EXPR_MAX_DEPTH && operators <= EXPR_MAX_OPERATORS) return true;
  alert_msg(msg::relocation_too_complex);
  return false;
}

// The value becomes an operator of kind `kind` over a copy of itself; a
// value already as deep or as large as a value may be stays as it is.
static void makeUnary(AsmExpr &value, uint8_t kind) {
  uint32_t depth = value.v_depth + 1u, operators = value.v_operators + 1u;
  if (!fitsBounds(depth, operators)) return;
  // The copy has to be taken before the fields are overwritten. It carries the old offset down
  // with it, so the new operator starts at 0: negating foo+3 gives an EXPR_NEG with offset 0 over
  // foo with offset 3.
  AsmExpr *operand = expr_new(value);
  value.v_left = operand;
  value.v_rtype = kind;
  value.v_offs = 0;
  value.v_depth = static_cast<uint16_t>(depth);
  value.v_operators = static_cast<uint16_t>(operators);
}

// The left value becomes an operator over single-node copies of both; when
// the result would pass the bounds of a value the left value stays.
static void makeBinary(AsmExpr &left, const AsmExpr &right, uint8_t kind) {
  uint32_t depth = std::max(left.v_depth, right.v_depth) + 1u;
  uint32_t operators = left.v_operators + right.v_operators + 1u;
  if (!fitsBounds(depth, operators)) return;
  // Only the two top nodes are copied; whatever hangs below them is shared with the values they
  // came from.
  AsmExpr *l = expr_new(left);
  AsmExpr *r = expr_new(right);
  left.v_left = l;
  left.v_right = r;
  left.v_rtype = kind;
  left.v_offs = 0;
  left.v_depth = static_cast<uint16_t>(depth);
  left.v_operators = static_cast<uint16_t>(operators);
}

static void setConst(AsmExpr &value, int64_t v) {
  value.v_offs = v;
  // A value that is already constant keeps its kind, so an EXPR_RCVAL stays one.
  if (!expr_isConst(value)) value.v_rtype = EXPR_CONST;
}

void expr_unary(int op, AsmExpr &value) {
  bool c = expr_isConst(value);
  int64_t v = value.v_offs;
  switch (op) {
    case EXPR_UOP_PLUS:
      return;
    case EXPR_UOP_MINUS:
      return c ? setConst(value, S(0 - U(v))) : makeUnary(value, EXPR_NEG);
    case EXPR_UOP_SEG:
      // The offset is dropped because only the segment is wanted. Adding 0x80 to the kind turns
      // EXPR_PSECT (0x10) into EXPR_SEG_PSECT (0x90) and EXPR_SYMBOL (0x20) into EXPR_SEG_SYMBOL
      // (0xA0).
      value.v_offs = 0;
      value.v_rtype = static_cast<uint8_t>(value.v_rtype + EXPR_SEG);
      return;
    case EXPR_UOP_NOT:
      return c ? setConst(value, ~v) : makeUnary(value, EXPR_NOT);
    case EXPR_UOP_LOW:
      return c ? setConst(value, v & 0xFF) : makeUnary(value, EXPR_LOW);
    case EXPR_UOP_HIGH:
      return c ? setConst(value, (v >> 8) & 0xFF) : makeUnary(value, EXPR_HIGH);
    case EXPR_UOP_HIGHWORD:
      if (c) return setConst(value, (v >> 16) & 0xFFFF);
      makeBinary(value, expr_const(16), EXPR_SHR);
      return;
    case EXPR_UOP_FLOAT24:
      // No node kind stands for this operator, so it can only be applied to a constant; anything
      // else is an error.
      if (c) return setConst(value, expr_float24(U(v)));
      makeUnary(value, value.v_rtype);
      alert_msg(msg::invalid_argument_to_float24);
      return;
    case EXPR_UOP_NORMALIZE32:
      // Bits 23 to 30 are the exponent of a single. When they are all zero the number is zero or
      // denormal and becomes 0, sign included; other values pass unchanged.
      if (c) return setConst(value, ((v >> 23) & 0xFF) == 0 ? 0 : v);
      makeUnary(value, value.v_rtype);
      alert_msg(msg::invalid_argument_to_normalize32);
      return;
    case EXPR_UOP_ABS:
      return c ? setConst(value, absValue(v)) : makeUnary(value, EXPR_ABS);
    default:
      if (c) return;
      makeUnary(value, value.v_rtype);
      alert_msg(msg::relocation_error);
      return;
  }
}

static bool compare(int op, int64_t l, int64_t r) {
  switch (op) {
    case EXPR_OP_EQ:
      return l == r;
    case EXPR_OP_GE:
      return l >= r;
    case EXPR_OP_GT:
      return l > r;
    case EXPR_OP_LE:
      return l <= r;
    case EXPR_OP_LT:
      return l < r;
    default:
      return l != r;
  }
}

// The node kind of a binary operator code, or 0 for the comparisons and the
// codes without a node kind.
static uint8_t binaryKind(int op) {
  // Returning 0 for "no node kind" is unambiguous because 0 is EXPR_CONST, which is not an
  // operator.
  switch (op) {
    case EXPR_OP_AND:
      return EXPR_AND;
    case EXPR_OP_DIV:
      return EXPR_DIV;
    case EXPR_OP_MOD:
      return EXPR_MOD;
    case EXPR_OP_MUL:
      return EXPR_MUL;
    case EXPR_OP_SHL:
      return EXPR_SHL;
    case EXPR_OP_SHR:
      return EXPR_SHR;
    case EXPR_OP_ASHR:
      return EXPR_ASHR;
    case EXPR_OP_XOR:
      return EXPR_XOR;
    case EXPR_OP_OR:
      return EXPR_OR;
    default:
      return 0;
  }
}

static bool isComparison(int op) {
  return op == EXPR_OP_EQ || op == EXPR_OP_GE || op == EXPR_OP_GT || op == EXPR_OP_LE ||
         op == EXPR_OP_LT || op == EXPR_OP_NE;
}

// Plus and minus come first because a constant term needs no operator node: it goes into v_offs,
// so foo+2+3 stays a single symbol node with offset 5. The other operators need two constants to
// fold and otherwise build a node.
void expr_binary(int op, AsmExpr &left, const AsmExpr &right) {
  bool lc = expr_isConst(left), rc = expr_isConst(right);
  if (op == EXPR_OP_PLUS) {
    if (lc) {
      // The sum is taken before left is overwritten by right: 5 + (foo+2) becomes foo with offset
      // 7, carrying the access bits of both sides.
      int64_t offs = add(left.v_offs, right.v_offs);
      uint8_t access = left.v_access | right.v_access;
      left = right;
      left.v_offs = offs;
      left.v_access = access;
    } else if (rc) {
      left.v_offs = add(left.v_offs, right.v_offs);
    } else {
      makeBinary(left, right, EXPR_ADD);
    }
    return;
  }
  if (op == EXPR_OP_MINUS) {
    if (rc) {
      left.v_offs = sub(left.v_offs, right.v_offs);
    } else if ((right.v_rtype == EXPR_PSECT || right.v_rtype == EXPR_SYMBOL) &&
               left.v_rtype == right.v_rtype && left.v_sym == right.v_sym) {
      // Both sides refer to the same symbol or psect, so its address cancels out even while
      // unknown: (foo+8) - (foo+3) is the constant 5.
      left.v_offs = sub(left.v_offs, right.v_offs);
      left.v_rtype = EXPR_CONST;
      left.v_sym = nullptr;
    } else {
      makeBinary(left, right, EXPR_SUB);
    }
    return;
  }
  uint8_t kind = binaryKind(op);
  if (lc && rc) {
    if (kind) {
      left.v_offs = foldBinary(kind, left.v_offs, right.v_offs);
    } else if (isComparison(op)) {
      left.v_offs = compare(op, left.v_offs, right.v_offs) ? 1 : 0;
    }
    // ror, rol and other codes without a meaning leave the left operand.
    return;
  }
  if (kind) {
    makeBinary(left, right, kind);
    return;
  }
  // Reached by comparisons and rotations with an operand that is not constant. They have no node
  // kind the linker could evaluate, so they are reported.
  makeBinary(left, right, left.v_rtype);
  alert_msg(msg::relocation_error);
}

// ---------------------------------------------------------------------------
// Folding

// The node becomes a constant of value v, with the given access bits.
static void becomeConst(AsmExpr &value, int64_t v, uint8_t access) {
  // Assigning a fresh node also clears the operand pointers, depth and operator count. The access
  // bits arrive by value, so a caller may pass those of the very node being reset.
  value = AsmExpr{};
  value.v_offs = v;
  value.v_access = access;
}

// The shape of an operator node from its operands, which folding may have
// changed (a symbol's value takes the place of its name).
static void reshape(AsmExpr &value) {
  const AsmExpr *l = value.v_left, *r = value.v_right;
  uint32_t depth = std::max(l ? l->v_depth : 0, r ? r->v_depth : 0) + 1u;
  uint32_t operators = (l ? l->v_operators : 0u) + (r ? r->v_operators : 0u) + 1u;
  // A symbol's value can bring in a whole tree, so the shape may pass the building limits without
  // a check here. Stopping at 0xFFFF keeps the count from wrapping to a small number that
  // fitsBounds would later accept.
  value.v_depth = static_cast<uint16_t>(std::min<uint32_t>(depth, 0xFFFF));
  value.v_operators = static_cast<uint16_t>(std::min<uint32_t>(operators, 0xFFFF));
}

// Operands are folded before their operator, and the operator's own v_offs is added to the
// computed value: an EXPR_NEG with offset 2 over the constant 5 folds to -3. A node with a missing
// operand is left as it is.
void expr_fold(AsmExpr &value) {
  uint8_t kind = value.v_rtype;
  if (expr_isUnaryKind(kind)) {
    if (!value.v_left) return;
    expr_fold(*value.v_left);
    const AsmExpr &op = *value.v_left;
    if (expr_isConst(op))
      becomeConst(value, add(value.v_offs, foldUnary(kind, op.v_offs)), op.v_access);
    else
      reshape(value);
    return;
  }
  if (kind == EXPR_SUB) {
    if (!value.v_left || !value.v_right) return;
    expr_fold(*value.v_left);
    expr_fold(*value.v_right);
    const AsmExpr l = *value.v_left, r = *value.v_right;
    bool sameRef = (r.v_rtype == EXPR_PSECT || r.v_rtype == EXPR_SYMBOL) &&
                   r.v_rtype == l.v_rtype && r.v_sym == l.v_sym;
    // Subtraction can fold with a left side that is not constant, provided the right side is a
    // constant or the same reference. With offset 2, (foo+4) - 1 collapses to foo with offset 5,
    // and the operator node disappears.
    if (!expr_isConst(r) && !sameRef) return reshape(value);
    int64_t offs = sub(add(value.v_offs, l.v_offs), r.v_offs);
    bool bothSameKind = sameRef || (expr_isConst(l) && expr_isConst(r));
    value = l;
    value.v_offs = offs;
    if (bothSameKind) becomeConst(value, offs, l.v_access);
    return;
  }
  if (expr_isBinaryKind(kind)) {
    if (!value.v_left || !value.v_right) return;
    expr_fold(*value.v_left);
    expr_fold(*value.v_right);
    const AsmExpr &l = *value.v_left, &r = *value.v_right;
    // Both operands must be constant here, so an EXPR_ADD with just one constant side stays an
    // operator node. EXPR_BIT is kept out because foldBinary has no case for it and would return
    // the left operand.
    if (kind != EXPR_BIT && expr_isConst(l) && expr_isConst(r))
      becomeConst(value, add(value.v_offs, foldBinary(kind, l.v_offs, r.v_offs)), l.v_access);
    else
      reshape(value);
    return;
  }
  if (kind == EXPR_DEFINED) {
    // A name that is not found leaves the node as it is instead of making it 0.
    if (value.v_str && find_symbol(value.v_str)) becomeConst(value, 1, value.v_access);
    return;
  }
  if (kind == EXPR_SYMBOL) {
    AsmSymbol *s = value.v_sym;
    // The name is kept when there is no value to put in its place, when the symbol refers to
    // itself, and when its value is psect-relative.
    if (!s || sym_isUndefined(s) || sym_refersToSelf(s) || s->s_value.v_rtype == EXPR_PSECT) return;
    int64_t offs = value.v_offs;
    // Replaces the name by one step only: with foo = 10, foo+3 becomes 13, but a value that is
    // itself a symbol is not followed further. Operand nodes stay shared with the symbol table, so
    // folding this value again also folds the symbol's own tree.
    value = s->s_value;
    value.v_offs = add(value.v_offs, offs);
  }
}

// ---------------------------------------------------------------------------
// Comparison and copy

static bool strEqual(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return strcmp(a, b) == 0;
}

// Right operands are compared by recursion and left ones by the loop, so a long chain such as
// a+b+c+d, which grows to the left, does not deepen the call stack.
bool expr_equal(AsmExpr &a, AsmExpr &b) {
  expr_fold(a);
  expr_fold(b);
  // Covers the offsets of the two top nodes, and through the recursion those of the right
  // operands; the loop checks the left operands itself.
  if (a.v_offs != b.v_offs) return false;
  const AsmExpr *x = &a, *y = &b;
  for (;;) {
    if (x->v_rtype != y->v_rtype) return false;
    uint8_t kind = x->v_rtype;
    // Equal kinds are enough for constants, because their offsets, which are their whole value,
    // have already been compared.
    if (expr_isConstKind(kind)) return true;
    if (expr_isUnaryKind(kind) || expr_isBinaryKind(kind)) {
      if (expr_isBinaryKind(kind)) {
        if (!x->v_right || !y->v_right) return x->v_right == y->v_right;
        if (!expr_equal(*x->v_right, *y->v_right)) return false;
      }
      x = x->v_left;
      y = y->v_left;
      if (!x || !y) return x == y;
      if (x->v_offs != y->v_offs) return false;
      continue;
    }
    switch (kind) {
      case EXPR_SYMBOL:
        return x->v_sym == y->v_sym;
      case EXPR_FLOAT:
        return x->v_float == y->v_float;
      case EXPR_STRING:
        return strEqual(x->v_str, y->v_str);
      default:
        return false;
    }
  }
}

static bool isLeafKind(uint8_t kind) {
  switch (kind) {
    case EXPR_CONST:
    case EXPR_RCVAL:
    case EXPR_PSECT:
    case EXPR_DEFINED:
    case EXPR_SYMBOL:
    case EXPR_FLOAT:
    case EXPR_STRING:
    case EXPR_TLAB_FWD:
    case EXPR_TLAB_BACK:
    case EXPR_LOCATION:
    case EXPR_SEG_PSECT:
    case EXPR_SEG_SYMBOL:
      return true;
    default:
      return false;
  }
}

static AsmExpr *copyNode(const AsmExpr *source) {
  if (!source) return nullptr;
  AsmExpr *node = expr_new();
  copyexpr(*node, *source);
  return node;
}

void copyexpr(AsmExpr &destination, const AsmExpr &source) {
  // The result is assembled in a local and assigned last, so destination and source may be the
  // same object.
  AsmExpr copy = source;
  uint8_t kind = source.v_rtype;
  if (expr_isUnaryKind(kind)) {
    copy.v_left = copyNode(source.v_left);
  } else if (expr_isBinaryKind(kind)) {
    copy.v_right = copyNode(source.v_right);
    copy.v_left = copyNode(source.v_left);
  } else if (!isLeafKind(kind)) {
    // A kind that is neither operator nor known leaf is reported, yet its node is still assigned,
    // with any operand pointers shared.
    alert_msg(msg::can_t_handle_v_rtype_of, static_cast<int>(kind));
  }
  destination = copy;
}
