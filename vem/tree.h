// tree: expression tree nodes, their store, and the operator table.
//
// The operator codes 63..142 are also the lexer's token codes of operators
// and leaves, so a token is looked up in optable directly (row = code - 63).
// Interior nodes carry codes of the same range, some of which are never
// tokens (the unary forms, jumps, conversions).
#ifndef VEM_TREE_H
#define VEM_TREE_H

#include <cstdint>
#include <cstdio>

#include "types.h"

// Operator codes.
enum : uint32_t {
  OP_FIRST = 63,
  OP_START = 63,   // expression start marker
  OP_CALL = 64,    // "("
  OP_LPAREN = 65,  // "(" token
  OP_RPAREN = 66,  // ")" token
  OP_SUBSCRIPT = 67,
  OP_LBRACKET = 68,   // "[" token
  OP_RBRACKET = 69,   // "]" token
  OP_MEMBER = 70,     // "."
  OP_ARROW = 71,      // "->" token
  OP_INDIR = 72,      // "*U"
  OP_ADDR = 73,       // "&U"
  OP_NEG = 74,        // "-U"
  OP_UPLUS = 75,      // "+U"
  OP_NOT = 76,        // "!"
  OP_COMPL = 77,      // "~"
  OP_PREINC = 78,     // "++" token / prefix
  OP_POSTINC_P = 79,  // postfix "++" (parser form)
  OP_PREDEC = 80,     // "--" token / prefix
  OP_POSTDEC_P = 81,  // postfix "--" (parser form)
  OP_SIZEOF = 82,     // "#"
  OP_CAST = 83,       // "()"
  OP_MUL = 84,
  OP_AND = 85,
  OP_SUB = 86,
  OP_ADD = 87,
  OP_DIV = 88,
  OP_MOD = 89,
  OP_SHR = 90,
  OP_SHL = 91,
  OP_LT = 92,
  OP_GT = 93,
  OP_LE = 94,
  OP_GE = 95,
  OP_EQ = 96,
  OP_NE = 97,
  OP_XOR = 98,
  OP_OR = 99,
  OP_LAND = 100,
  OP_LOR = 101,
  OP_QUEST = 102,    // "?"
  OP_COLON = 103,    // ":"
  OP_ASSIGN = 104,   // "="
  OP_ADDASG = 105,   // "=+" (also prefix increment)
  OP_POSTINC = 106,  // "++"
  OP_SUBASG = 107,   // "=-" (also prefix decrement)
  OP_POSTDEC = 108,  // "--"
  OP_MULASG = 109,
  OP_DIVASG = 110,
  OP_MODASG = 111,
  OP_SHRASG = 112,
  OP_SHLASG = 113,
  OP_ANDASG = 114,
  OP_XORASG = 115,
  OP_ORASG = 116,
  OP_ARGLINK = 117,  // "," argument link
  OP_SEQ = 118,      // ";" comma operator
  OP_IDENT = 119,
  OP_ICONST = 120,
  OP_UNUSED121 = 121,
  OP_STRING = 122,
  OP_TYPE = 123,
  OP_NOARGS = 124,    // ".." empty argument list
  OP_RETURN = 125,    // ")"
  OP_JUMP = 126,      // "$U"
  OP_JUMPTRUE = 127,  // "$"
  OP_CONV = 128,      // "->"
  OP_ASGCONV = 129,   // "@"
  OP_MEMBLEAF = 130,
  OP_FCONST = 131,
  OP_FIXARGS = 132,  // "(."
  OP_PARAMS1 = 133,  // "(1" .. "(4"
  OP_PARAMS2 = 134,
  OP_PARAMS3 = 135,
  OP_PARAMS4 = 136,
  OP_JUMPEXIT = 137,   // "$UE"
  OP_INITASG = 138,    // ":="
  OP_SIZEOFT = 139,    // "#T"
  OP_UNIQUEID = 140,   // __builtin_unique_id
  OP_ENUMLABEL = 141,  // __builtin_enum_label
  OP_ATTRIBUTE = 142,
  OP_LAST = 142,
};

// op_flags bits.
enum : uint8_t {
  LEAF = 0x01,
  BINARY = 0x02,
  HASUNARY = 0x04,
  RIGHTASSOC = 0x08,
  CONSTOP = 0x10,
  SHIFTOP = 0x20,
  SIGNDEP = 0x40,
  BITOK = 0x80,
};

// op_check bits.
enum : uint16_t {
  TRUTHRIGHT = 0x0001,
  TRUTHLEFT = 0x0002,
  SCALE = 0x0004,
  PTROK = 0x0008,
  ARITH = 0x0010,
  INTEGRAL = 0x0020,
  COMMON = 0x0040,
  SAMETYPE = 0x0080,
  KEEPARRAYL = 0x0100,
  NOCONFLICT = 0x0200,
  ASSIGNCONV = 0x0400,
  KEEPARRAYR = 0x0800,
  CHECKFIELD = 0x3000,  // the two-bit field below
  EQUALTYPES = 0x1000,
  LVALUE = 0x2000,
  POINTER = 0x3000,
  PROMOTE = 0x4000,
  NULLPTR = 0x8000,
};

// op_result values.
enum : uint8_t {
  RES_KEEP = 0,  // the void type given at creation
  RES_LEFT = 1,
  RES_RIGHT = 2,
  RES_DEREF = 3,    // left type with one derivation removed
  RES_POINTER = 4,  // pointer to the left type
  RES_INT = 5,
  RES_BIT = 6,
  RES_VOID = 7,
  RES_SIZE = 8,    // the size type
  RES_COMMON = 9,  // common type of the alternatives of "?"
};

struct op_entry {
  char op_code[4];  // p-code spelling, NUL-padded; empty when never interior
  uint8_t op_prec;  // binding strength (larger binds tighter)
  uint8_t op_flags;
  uint16_t op_check;
  uint8_t op_result;
  uint8_t op_pad;  // always 0
};

#define OPTABLE_ROWS 80
extern const op_entry optable[OPTABLE_ROWS];

// The row of an operator code (63..142).
const op_entry *op_row(uint32_t code);
inline bool op_has_flag(uint32_t code, uint8_t flag) {
  return code >= OP_FIRST && code <= OP_LAST && (op_row(code)->op_flags & flag) != 0;
}

struct tree_node {
  uint32_t tn_op;
  symbol *tn_sym;  // identifier leaf: its symbol; member leaf: the member
  tree_node *tn_left;
  tree_node *tn_right;  // while free: the next free node
  int64_t tn_value;     // integer constant
  uint32_t tn_strlab;   // string literal: label number (never wraps in a large unit)
  uint16_t tn_strlen;   // string literal: length without the NUL
  uint16_t tn_index;    // member leaf: sy_index of the member
  char *tn_text;        // floating constant: its spelling (owned)
  type_record tn_type;  // the value's type; type leaf: the type it stands for
  uint32_t tn_depth;    // levels of operands below the node (0 for a leaf)
};

// The deepest expression tree: the walks over a tree (writer, copies,
// folding) recurse once per level, so a longer chain of operators (1+1+...)
// is fatal 295 "expression too complex" rather than the end of the stack.
// It is also the size of the expression parser's two stacks.
#define EXPR_MAX_DEPTH 10000

// Kinds by row flags.
bool node_is_leaf(const tree_node *t);
bool node_is_binary(const tree_node *t);

tree_node *node_new(uint32_t code);
// Makes `left` and `right` (either may be NULL) the operands of `n` and
// sets its depth; fatal 295 beyond EXPR_MAX_DEPTH levels.
void node_set_operands(tree_node *n, tree_node *left, tree_node *right);
void node_free(tree_node *t);
void tree_free(tree_node *t);
tree_node *tree_copy(const tree_node *t);
tree_node *type_leaf(const type_record *tp);
void tree_print(const tree_node *t, FILE *stream);
// The operand stack of the expression parser: EXSSIZE entries growing
// downwards; expp addresses the top entry, &exstk[EXSSIZE] when empty.
#define EXSSIZE EXPR_MAX_DEPTH
extern tree_node *exstk[EXSSIZE];
extern tree_node **expp;
// Program start: empties the operand stack and gives the nodes of the free
// list back to the heap.
void expr_reset(void);

// Handy leaves.
// An integer constant of the given underived basic code.
tree_node *int_leaf(int64_t value, uint32_t code);

// Nodes handed out and on the free list (tests).
uint32_t tree_free_count(void);

#endif
