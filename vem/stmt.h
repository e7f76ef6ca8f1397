// stmt: statements, lowered into labels and jumps of the p-code body.
#ifndef VEM_STMT_H
#define VEM_STMT_H

#include <cstdint>

struct symbol;
struct tree_node;

#define SWITCH_MAX_CASES 511

struct switch_case {
  tree_node *sc_value;  // the case value, converted to the switch type
  uint32_t sc_label;
};

// One switch statement being read.
struct switch_context {
  tree_node *sw_expr;   // the controlling expression
  uint32_t sw_count;    // case entries in use
  uint32_t sw_default;  // default label, 0 until one is met
  switch_case sw_cases[SWITCH_MAX_CASES];
};

// Set after a statement whose end cannot be reached.
extern bool stmt_unreachable;
// Set for a function whose return type (without pointer level) is int, void
// or a typedef name; cleared by a return with a value.
extern bool stmt_return_exempt;

// The reader of an "_asm" ... "_endasm" block, in a function body or at
// file level (installed by the inline-assembly module; NULL until then).
extern void (*stmt_orlo_asm_handler)(void);

// Result bit of statement(): a continue for the enclosing loop occurred.
enum : uint16_t { STMT_CONTINUED = 0x1 };

// Reads one statement.  Labels are 0 outside a loop (break also outside a
// switch); `sw` is the enclosing switch or NULL; *brk (when given) becomes 1
// after a break statement inside.
uint16_t statement(uint32_t cont, uint32_t brk_label, switch_context *sw, int *brk);
// The declarations and statements of a block up to its "}" (consumed), with
// the labels and the switch of statement(); returns the statements' result
// bits.  Ends early when a declaration ended the function (func_end_early).
uint16_t block_items(uint32_t cont, uint32_t brk_label, switch_context *sw, int *brk);
uint16_t switch_statement(uint32_t cont);
// The label symbol of a name (declared LABEL at level 1 when new).
symbol *define_label(symbol *sy);
// An asm statement (after the keyword), at statement or file level.
void asm_statement(void);

#endif
