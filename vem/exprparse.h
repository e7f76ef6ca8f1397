// exprparse: the expression parser.
//
// An operator-precedence parser over two explicit stacks: the operator stack
// below (codes with their stored binding strength) and the operand stack of
// trees (exstk/expp of tree.h).  Each operand token becomes a leaf; each
// operator first reduces every stacked operator that binds at least as
// tightly and is then pushed.  Reductions build typed nodes through
// tree_build.  The caller's expression mode tells where an expression ends.
// Function calls are parsed here too, with their argument checks against the
// prototype and the checks of printf-style format strings.
#ifndef VEM_EXPRPARSE_H
#define VEM_EXPRPARSE_H

#include <cstdint>

#include "tree.h"

struct symbol;
struct type_record;

// The operator stack holds as many entries as an expression tree may have
// levels (nested calls and parentheses of generated code go deep).
#define OPSSIZE EXPR_MAX_DEPTH

// One entry of the operator stack.
struct opr_entry {
  uint32_t o_code;  // operator code 63..142
  uint8_t o_prec;   // stored binding strength
};

// The operator stack: grows downwards; oprp addresses the top entry and is
// &oprstk[OPSSIZE] when the stack is empty.
extern opr_entry oprstk[OPSSIZE];
extern opr_entry *oprp;

// Expression modes (extra terminators in parentheses).
enum : uint8_t {
  EXPR_NORMAL = 0,   // statements, conditions, return values
  EXPR_CONST = 1,    // case values, constants (a ":" not owned by a "?")
  EXPR_DIM = 2,      // array dimensions
  EXPR_ARG = 3,      // arguments, initialiser elements, declarations (",")
  EXPR_ENUM = 4,     // enumerator values (",")
  EXPR_BITADDR = 5,  // address of a bit object ("," and "^")
  EXPR_ADDR = 129,   // address after "@" ("," and "=")
};

extern uint8_t expr_mode;
// The symbol of the most recent identifier operand or type name.
extern symbol *expr_last_symbol;
// Labels of string literals: each literal takes the next number (from 1).
extern uint32_t expr_string_counter;
// The feature bits of printf-like calls are printf_features (printfchk.h).

// Parses one expression in the current mode; the token that ended it stays
// unread.  NULL after a syntax error or for an empty expression.
tree_node *expr_parse(void);
// Parses in `mode`, restoring the previous mode afterwards.
tree_node *expr_parseMode(uint8_t mode);
// A constant expression (mode 1).  With `value` the tree must evaluate to an
// integer, stored there; on failure 188 and NULL.  The mode is 0 afterwards.
tree_node *expr_const(int64_t *value);
// Full-expression treatment of an already built case value, then the
// constant-expression test (188; the tree is still returned).
tree_node *expr_caseValue(tree_node *t);
// Parses in `mode` and gives the result the full-expression treatment;
// mode 5 takes the address of a non-constant, mode 2 with `dimtype` checks
// and converts an array dimension.  The mode is 0 afterwards.
tree_node *expr_value(uint8_t mode, const type_record *dimtype);
// The same with `message` in place of 188 for a value that is no constant
// (0: no message, for initialisers of automatic objects in C99).
tree_node *expr_checkedValue(uint8_t mode, const type_record *dimtype, int message);

// Empties the operator stack and restarts the string labels (program start;
// the operand stack and the node store are emptied by expr_reset).
void exprparse_init(void);

// True when the token after "(" (already read, pushed back by the caller or
// not) starts a type name: a type keyword, a struct/union/enum keyword, a
// qualifier, or an identifier naming a typedef.
bool starts_type_name(int token);

#endif
