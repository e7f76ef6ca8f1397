// asmexpr: the assembler's expression values.
//
// Every operand, directive argument and symbol value is an AsmExpr: a
// finished value (a constant, a symbol reference, a psect-relative address)
// or an operator applied to further nodes.  The grammar builds values leaf
// by leaf and applies operators with expr_unary and expr_binary, which fold
// at once what can be folded; later stages fold again (expr_fold), compare
// (expr_equal) and copy (copyexpr).  What is still not constant when the
// object file is written travels to the linker as a complex expression, so
// the node kinds are the complex-expression codes of the object format.
//
// Arithmetic is on 64-bit values and wraps modulo 2^64 (it is done in
// unsigned arithmetic); shift counts are taken modulo 64.  Nodes live in the
// module's pool until the pool is reset (one assembly run).
#ifndef ZV_ASMEXPR_H
#define ZV_ASMEXPR_H

#include <cstdint>
#include <deque>

struct AsmSymbol;

// Kinds (v_rtype).  The operator kinds are the object format's codes.
enum : uint8_t {
  EXPR_CONST = 0,
  EXPR_LOW = 1,
  EXPR_HIGH = 2,
  EXPR_RCVAL = 3,  // a constant in the object format's coding; same as EXPR_CONST
  EXPR_ADD = 4,
  EXPR_SUB = 5,
  EXPR_MUL = 6,
  EXPR_DIV = 7,
  EXPR_SHL = 8,
  EXPR_SHR = 9,
  EXPR_AND = 10,
  EXPR_OR = 11,
  EXPR_XOR = 12,
  EXPR_NOT = 13,
  EXPR_NEG = 14,
  EXPR_BIT = 15,
  EXPR_PSECT = 16,  // psect-relative value: v_sym is the psect
  EXPR_MOD = 17,
  EXPR_DEFINED = 20,  // v_str names the tested symbol
  EXPR_ARM8R = 21,
  EXPR_ASHR = 22,
  EXPR_ABS = 23,
  EXPR_SYMBOL = 32,     // symbol reference: v_sym
  EXPR_FLOAT = 33,      // floating constant v_float
  EXPR_STRING = 34,     // string constant v_str
  EXPR_TLAB_FWD = 35,   // next temporary label of number v_offs ("1f")
  EXPR_TLAB_BACK = 36,  // previous temporary label of number v_offs ("1b")
  EXPR_LOCATION = 37,   // location counter ($): v_sym is the psect current at the time
  EXPR_SEG = 0x80,      // added to a kind by `seg`
  EXPR_SEG_PSECT = 0x90,
  EXPR_SEG_SYMBOL = 0xA0,
};

// Operator codes of expr_unary (the values the operator keywords carry).
enum : int {
  EXPR_UOP_MINUS = 9,
  EXPR_UOP_PLUS = 13,
  EXPR_UOP_SEG = 14,
  EXPR_UOP_NOT = 19,
  EXPR_UOP_LOW = 20,
  EXPR_UOP_HIGH = 21,
  EXPR_UOP_HIGHWORD = 22,
  EXPR_UOP_FLOAT24 = 26,
  EXPR_UOP_NORMALIZE32 = 27,
  EXPR_UOP_ABS = 28,
};

// Operator codes of expr_binary.
enum : int {
  EXPR_OP_AND = 1,
  EXPR_OP_DIV = 2,
  EXPR_OP_EQ = 3,
  EXPR_OP_GE = 5,
  EXPR_OP_GT = 6,
  EXPR_OP_LE = 7,
  EXPR_OP_LT = 8,
  EXPR_OP_MINUS = 9,
  EXPR_OP_MOD = 10,
  EXPR_OP_MUL = 11,
  EXPR_OP_NE = 12,
  EXPR_OP_PLUS = 13,
  EXPR_OP_SHL = 15,
  EXPR_OP_SHR = 16,
  EXPR_OP_ASHR = 17,
  EXPR_OP_XOR = 18,
  EXPR_OP_ROR = 23,
  EXPR_OP_ROL = 24,
  EXPR_OP_OR = 25,
};

// The largest operator tree a value may grow to: its depth (operators on
// the longest path from the top to a leaf) and its number of operators.
// Every stage walks trees recursively, and no relocation of the object
// format holds more than a few hundred codes, so a deeper or larger value
// is error 839 "relocation too complex" where it would be built.
enum : uint16_t {
  EXPR_MAX_DEPTH = 1000,
  EXPR_MAX_OPERATORS = 4096,
};

// One value.  The value a node stands for is its kind's value plus v_offs.
struct AsmExpr {
  int64_t v_offs = 0;  // offset; the whole value of a constant; a temporary label's number
  uint8_t v_rtype = EXPR_CONST;
  uint8_t v_access = 0;        // bit 0: known to lie in the KOR18 access bank
  uint16_t v_depth = 0;        // operators on the longest path below and at this node
  uint16_t v_operators = 0;    // operator nodes of the tree, this one included
  AsmSymbol *v_sym = nullptr;  // shared with the symbol table
  AsmExpr *v_left = nullptr;   // operand of a unary, left operand of a binary operator
  AsmExpr *v_right = nullptr;  // right operand of a binary operator
  double v_float = 0;
  const char *v_str = nullptr;  // interned: a Defined name or a string constant
};

// The nodes of one run.
struct AsmExprState {
  std::deque<AsmExpr> pool;
};
extern AsmExprState asm_exprs;

// A new node from the pool, a copy of `init`.
AsmExpr *expr_new(const AsmExpr &init = AsmExpr{});

// Kind classes.
bool expr_isConstKind(uint8_t kind);   // 0 and 3
bool expr_isUnaryKind(uint8_t kind);   // 1, 2, 13, 14, 21, 23
bool expr_isBinaryKind(uint8_t kind);  // 4 to 12, 15, 17, 22
inline bool expr_isConst(const AsmExpr &e) { return expr_isConstKind(e.v_rtype); }

// Value makers.
AsmExpr expr_const(int64_t value);
AsmExpr expr_symbolRef(AsmSymbol *sym, int64_t offset = 0);
AsmExpr expr_psectRel(AsmSymbol *psect, int64_t offset = 0);

// Applies a unary operator to `value` in place.
void expr_unary(int op, AsmExpr &value);
// Applies a binary operator; the result replaces `left`; `right` is not changed.
void expr_binary(int op, AsmExpr &left, const AsmExpr &right);
// Folds a tree in place (operator nodes fold their operands first).
void expr_fold(AsmExpr &value);
// Folds both in place, then compares.
bool expr_equal(AsmExpr &a, AsmExpr &b);
// A deep copy of `source` into `destination`: new operand nodes, shared
// symbols and strings.
void copyexpr(AsmExpr &destination, const AsmExpr &source);

// The 24-bit float of an IEEE-754 single in the low 32 bits of `value`.
uint32_t expr_float24(uint64_t value);
// The 12-bit rotated-immediate coding of the low 32 bits of `value`, or -1
// when it cannot be coded.
int64_t expr_arm8r(uint64_t value);

#endif
