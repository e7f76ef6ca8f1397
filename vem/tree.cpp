// tree: expression nodes, their free list and the operator table.
#include "tree.h"

#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "msgids.h"
#include "osdep.h"
#include "protos.h"
#include "symtab.h"
#include "zvdebug.h"

// One row per operator code 63..142: p-code spelling, precedence, flags
// (LEAF ...), checks of the tree builder (TRUTHRIGHT ..., with the two-bit
// field EQUALTYPES, LVALUE or POINTER), result kind (RES_...), padding.
const op_entry optable[OPTABLE_ROWS] = {
    // 63 expression start marker
    {"", 6, 0, NOCONFLICT, RES_VOID, 0},
    // 64 call
    {"(", 30, BINARY, NOCONFLICT, RES_DEREF, 0},
    // 65 "(" token
    {"", 31, 0, 0, RES_KEEP, 0},
    // 66 ")" token
    {"", 2, 0, 0, RES_KEEP, 0},
    // 67 subscript
    {"", 30, BINARY, 0, RES_KEEP, 0},
    // 68 "[" token
    {"", 30, 0, 0, RES_KEEP, 0},
    // 69 "]" token
    {"", 2, 0, 0, RES_KEEP, 0},
    // 70 member
    {".", 30, BINARY, NOCONFLICT | KEEPARRAYR, RES_RIGHT, 0},
    // 71 "->" token
    {"", 30, BINARY, 0, RES_KEEP, 0},
    // 72 indirection
    {"*U", 28, HASUNARY | RIGHTASSOC | CONSTOP, POINTER | NOCONFLICT, RES_DEREF, 0},
    // 73 address
    {"&U", 28, HASUNARY | RIGHTASSOC | CONSTOP, LVALUE | NOCONFLICT, RES_POINTER, 0},
    // 74 negation
    {"-U", 28, HASUNARY | RIGHTASSOC | CONSTOP, ARITH | INTEGRAL | PROMOTE, RES_LEFT, 0},
    // 75 unary plus
    {"+U", 28, HASUNARY | RIGHTASSOC | CONSTOP, ARITH | INTEGRAL | PROMOTE, RES_LEFT, 0},
    // 76 logical not
    {"!", 28, RIGHTASSOC | CONSTOP | BITOK, TRUTHLEFT, RES_BIT, 0},
    // 77 complement
    {"~", 28, RIGHTASSOC | CONSTOP, INTEGRAL | PROMOTE, RES_LEFT, 0},
    // 78 prefix ++
    {"", 28, RIGHTASSOC, 0, RES_KEEP, 0},
    // 79 postfix ++ (parser form)
    {"", 28, RIGHTASSOC, 0, RES_KEEP, 0},
    // 80 prefix --
    {"", 28, RIGHTASSOC, 0, RES_KEEP, 0},
    // 81 postfix -- (parser form)
    {"", 28, RIGHTASSOC, 0, RES_KEEP, 0},
    // 82 sizeof
    {"#", 28, RIGHTASSOC | CONSTOP, KEEPARRAYL | NOCONFLICT, RES_SIZE, 0},
    // 83 cast
    {"()", 28, BINARY | RIGHTASSOC, 0, RES_KEEP, 0},
    // 84 multiply
    {"*", 26, BINARY | HASUNARY | CONSTOP, ARITH | INTEGRAL | COMMON, RES_LEFT, 0},
    // 85 bitwise and
    {"&", 17, BINARY | HASUNARY | CONSTOP | BITOK, INTEGRAL | COMMON, RES_LEFT, 0},
    // 86 subtract
    {"-", 24, BINARY | HASUNARY | CONSTOP, SCALE | PTROK | ARITH | INTEGRAL | COMMON, RES_LEFT, 0},
    // 87 add
    {"+", 24, BINARY | HASUNARY | CONSTOP, SCALE | ARITH | INTEGRAL | COMMON, RES_LEFT, 0},
    // 88 divide
    {"/", 26, BINARY | CONSTOP | SIGNDEP, ARITH | INTEGRAL | COMMON, RES_LEFT, 0},
    // 89 remainder
    {"%", 26, BINARY | CONSTOP | SIGNDEP, INTEGRAL | COMMON, RES_LEFT, 0},
    // 90 shift right
    {">>", 22, BINARY | CONSTOP | SHIFTOP, INTEGRAL | PROMOTE, RES_LEFT, 0},
    // 91 shift left
    {"<<", 22, BINARY | CONSTOP | SHIFTOP, INTEGRAL | PROMOTE, RES_LEFT, 0},
    // 92 less
    {"<", 20, BINARY | CONSTOP | SIGNDEP, EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE,
     RES_BIT, 0},
    // 93 greater
    {">", 20, BINARY | CONSTOP | SIGNDEP, EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE,
     RES_BIT, 0},
    // 94 less or equal
    {"<=", 20, BINARY | CONSTOP | SIGNDEP,
     EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE, RES_BIT, 0},
    // 95 greater or equal
    {">=", 20, BINARY | CONSTOP | SIGNDEP,
     EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE, RES_BIT, 0},
    // 96 equal
    {"==", 18, BINARY | CONSTOP | BITOK,
     EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE | NULLPTR, RES_BIT, 0},
    // 97 not equal
    {"!=", 18, BINARY | CONSTOP | BITOK,
     EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE | NULLPTR, RES_BIT, 0},
    // 98 exclusive or
    {"^", 16, BINARY | CONSTOP | BITOK, INTEGRAL | COMMON, RES_LEFT, 0},
    // 99 inclusive or
    {"|", 15, BINARY | CONSTOP | BITOK, INTEGRAL | COMMON, RES_LEFT, 0},
    // 100 logical and
    {"&&", 14, BINARY | CONSTOP | BITOK, TRUTHRIGHT | TRUTHLEFT, RES_BIT, 0},
    // 101 logical or
    {"||", 13, BINARY | CONSTOP | BITOK, TRUTHRIGHT | TRUTHLEFT, RES_BIT, 0},
    // 102 conditional
    {"?", 12, BINARY | RIGHTASSOC | CONSTOP, TRUTHLEFT, RES_RIGHT, 0},
    // 103 alternatives
    {":", 6, BINARY | RIGHTASSOC | CONSTOP,
     EQUALTYPES | PTROK | ARITH | INTEGRAL | COMMON | SAMETYPE | NOCONFLICT | NULLPTR, RES_COMMON,
     0},
    // 104 assign
    {"=", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | NOCONFLICT | ASSIGNCONV, RES_LEFT, 0},
    // 105 add-assign, prefix increment
    {"=+", 10, BINARY | RIGHTASSOC, LVALUE | SCALE | ARITH | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 106 postfix increment
    {"++", 0, BINARY | RIGHTASSOC, LVALUE | SCALE | ARITH | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 107 subtract-assign, prefix decrement
    {"=-", 10, BINARY | RIGHTASSOC, LVALUE | SCALE | ARITH | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 108 postfix decrement
    {"--", 0, BINARY | RIGHTASSOC, LVALUE | SCALE | ARITH | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 109 multiply-assign
    {"=*", 10, BINARY | RIGHTASSOC, LVALUE | ARITH | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 110 divide-assign
    {"=/", 10, BINARY | RIGHTASSOC | SIGNDEP, LVALUE | ARITH | INTEGRAL, RES_LEFT, 0},
    // 111 remainder-assign
    {"=%", 10, BINARY | RIGHTASSOC | SIGNDEP, LVALUE | INTEGRAL, RES_LEFT, 0},
    // 112 shift-right-assign
    {"=>>", 10, BINARY | RIGHTASSOC, LVALUE | INTEGRAL, RES_LEFT, 0},
    // 113 shift-left-assign
    {"=<<", 10, BINARY | RIGHTASSOC, LVALUE | INTEGRAL, RES_LEFT, 0},
    // 114 and-assign
    {"=&", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 115 exclusive-or-assign
    {"=^", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 116 inclusive-or-assign
    {"=|", 10, BINARY | RIGHTASSOC | BITOK, LVALUE | INTEGRAL | ASSIGNCONV, RES_LEFT, 0},
    // 117 argument link
    {",", 7, BINARY, NOCONFLICT, RES_VOID, 0},
    // 118 sequence
    {";", 7, BINARY, NOCONFLICT, RES_RIGHT, 0},
    // 119 identifier
    {"", 0, LEAF, 0, RES_KEEP, 0},
    // 120 integer constant
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 121 (no use)
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 122 string literal
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 123 type
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 124 empty argument list
    {"..", 0, 0, 0, RES_KEEP, 0},
    // 125 return value
    {")", 0, 0, NOCONFLICT, RES_VOID, 0},
    // 126 jump
    {"$U", 0, 0, NOCONFLICT, RES_VOID, 0},
    // 127 jump if true
    {"$", 0, BINARY, TRUTHLEFT, RES_VOID, 0},
    // 128 conversion
    {"->", 0, BINARY | CONSTOP, SAMETYPE | KEEPARRAYR, RES_RIGHT, 0},
    // 129 conversion as by assignment
    {"@", 0, BINARY, SAMETYPE | ASSIGNCONV, RES_VOID, 0},
    // 130 member leaf
    {"", 0, LEAF, 0, RES_KEEP, 0},
    // 131 floating constant
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 132 fixed-argument group
    {"(.", 0, 0, NOCONFLICT, RES_DEREF, 0},
    // 133 parameter count 1
    {"(1", 30, 0, NOCONFLICT, RES_DEREF, 0},
    // 134 parameter count 2
    {"(2", 30, 0, NOCONFLICT, RES_DEREF, 0},
    // 135 parameter count 3
    {"(3", 30, 0, NOCONFLICT, RES_DEREF, 0},
    // 136 parameter count 4
    {"(4", 30, 0, NOCONFLICT, RES_DEREF, 0},
    // 137 jump to the function exit
    {"$UE", 0, 0, NOCONFLICT, RES_VOID, 0},
    // 138 initialising assignment
    {":=", 10, BINARY | RIGHTASSOC | BITOK, KEEPARRAYL | NOCONFLICT | ASSIGNCONV | KEEPARRAYR,
     RES_LEFT, 0},
    // 139 sizeof with size-type result
    {"#T", 28, RIGHTASSOC | CONSTOP, KEEPARRAYL | NOCONFLICT, RES_SIZE, 0},
    // 140 __builtin_unique_id
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 141 __builtin_enum_label
    {"", 0, LEAF | CONSTOP, 0, RES_KEEP, 0},
    // 142 attribute
    {"", 0, 0, 0, RES_KEEP, 0},
};

static_assert(sizeof(optable) / sizeof(optable[0]) == OP_LAST - OP_FIRST + 1,
              "one operator row per code");

const op_entry *op_row(uint32_t code) {
  if (code < OP_FIRST || code > OP_LAST) {
    if (zvdebug_assertMode != ZVDEBUG_ASSERT_IGNORE)
      db_assert("code >= 63 && code <= 142", __FILE__, __LINE__);
    code = OP_START;
  }
  return &optable[code - OP_FIRST];
}

bool node_is_leaf(const tree_node *t) { return op_has_flag(t->tn_op, LEAF); }
bool node_is_binary(const tree_node *t) { return op_has_flag(t->tn_op, BINARY); }

// ---------------------------------------------------------------------------
// Node store: a last-in first-out free list linked through tn_right.

static tree_node *free_nodes;
static uint32_t free_node_count;

tree_node *exstk[EXSSIZE];
tree_node **expp = &exstk[EXSSIZE];

static void clear_node(tree_node *t, uint32_t code) {
  std::memset(t, 0, sizeof *t);
  t->tn_op = code;
  type_set_basic(&t->tn_type, TVOID);
}

tree_node *node_new(uint32_t code) {
  tree_node *t = free_nodes;
  if (t) {
    free_nodes = t->tn_right;
    --free_node_count;
  } else {
    t = static_cast<tree_node *>(mem_calloc(sizeof *t));
  }
  clear_node(t, code);
  return t;
}

void node_set_operands(tree_node *n, tree_node *left, tree_node *right) {
  n->tn_left = left;
  n->tn_right = right;
  uint32_t below = 0;
  if (left) below = left->tn_depth + 1;
  if (right && right->tn_depth + 1 > below) below = right->tn_depth + 1;
  if (below > EXPR_MAX_DEPTH) alert_fatal(msg::expression_too_complex);
  n->tn_depth = below;
}

void node_free(tree_node *t) {
  if (!t) return;
  if (t->tn_op == OP_FCONST && t->tn_text) {
    std::free(t->tn_text);
    t->tn_text = nullptr;
  }
  t->tn_right = free_nodes;
  free_nodes = t;
  ++free_node_count;
}

// Operands of a node for the walks: none for leaves and the empty argument
// list, the left one for unary nodes, both for binary ones.
static int operand_count(const tree_node *t) {
  if (t->tn_op == OP_NOARGS || op_has_flag(t->tn_op, LEAF)) return 0;
  return op_has_flag(t->tn_op, BINARY) ? 2 : 1;
}

void tree_free(tree_node *t) {
  // Iterative along left operands so that long left-nested chains do not
  // deepen the recursion; recursive into right operands.
  while (t) {
    int n = operand_count(t);
    tree_node *left = n >= 1 ? t->tn_left : nullptr;
    if (n == 2) tree_free(t->tn_right);
    node_free(t);
    t = left;
  }
}

tree_node *tree_copy(const tree_node *t) {
  if (!t) return nullptr;
  tree_node *c = node_new(t->tn_op);
  *c = *t;
  if (t->tn_op == OP_FCONST && t->tn_text) c->tn_text = str_concat(t->tn_text, "");
  int n = operand_count(t);
  c->tn_left = n >= 1 ? tree_copy(t->tn_left) : nullptr;
  c->tn_right = n == 2 ? tree_copy(t->tn_right) : nullptr;
  if (n == 0) {
    c->tn_left = nullptr;
    c->tn_right = nullptr;
  }
  return c;
}

tree_node *type_leaf(const type_record *tp) {
  tree_node *t = node_new(OP_TYPE);
  t->tn_type = *tp;
  return t;
}

tree_node *int_leaf(int64_t value, uint32_t code) {
  tree_node *t = node_new(OP_ICONST);
  t->tn_value = value;
  type_set_basic(&t->tn_type, code);
  return t;
}

uint32_t tree_free_count(void) { return free_node_count; }

void expr_reset(void) {
  expp = &exstk[EXSSIZE];
  while (free_nodes) {
    tree_node *next = free_nodes->tn_right;
    std::free(free_nodes);
    free_nodes = next;
  }
  free_node_count = 0;
}

// ---------------------------------------------------------------------------
// C form of an expression, for type descriptions.

// The C spelling of an operator: the unary forms drop their "U".
static void print_spelling(uint32_t code, FILE *stream) {
  const char *s = op_row(code)->op_code;
  size_t n = strnlen(s, sizeof optable[0].op_code);
  if (n == 2 && s[1] == 'U') n = 1;
  std::fwrite(s, 1, n, stream);
}

void tree_print(const tree_node *t, FILE *stream) {
  while (t && t->tn_op == OP_CONV) t = t->tn_left;
  if (!t) return;
  if (t->tn_op == OP_IDENT) {
    if (t->tn_sym) std::fputs(t->tn_sym->sy_name, stream);
    return;
  }
  if (t->tn_op == OP_SIZEOF || t->tn_op == OP_SIZEOFT) {
    std::fputs("sizeof(", stream);
    if (t->tn_left) fprint_c_type(stream, &t->tn_left->tn_type);
    std::fputc(')', stream);
    return;
  }
  int n = operand_count(t);
  if (n == 0) return;
  std::fputc('(', stream);
  if (n == 1) {
    print_spelling(t->tn_op, stream);
    tree_print(t->tn_left, stream);
  } else {
    tree_print(t->tn_left, stream);
    print_spelling(t->tn_op, stream);
    tree_print(t->tn_right, stream);
  }
  std::fputc(')', stream);
}
