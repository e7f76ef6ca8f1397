// funcbody: function definitions, the function-information file and the
// legacy configuration statement.
#ifndef VEM_FUNCBODY_H
#define VEM_FUNCBODY_H

#include <cstdint>

struct symbol;

// The function being compiled (NULL outside function bodies).
extern symbol *current_function;
// Set by the statement parser to end the body loop early (message 249).
extern bool func_end_early;
// The exit label of the current body.
extern uint32_t func_exit_label;

// Reads a function body, from the old-style parameter declarations to the
// closing "}".  current_function names the function.
void function_definition(void);

// One line of the function-information file (nothing without --fipath=):
// a direct call of `callee`, or with NULL the start or end of the current
// body.
void write_function_info(const char *callee);

// The handler of a legacy configuration statement: called with the macro
// name and the family word, it reads the remaining arguments up to (not
// including) the closing ")".  While none is installed the arguments are
// skipped.
extern void (*legacy_config_handler)(const char *macro, const char *family);

// Skips tokens to the ")" that closes the configuration statement's
// argument list (nested parentheses counted); the ")" (or a ";", or the end
// of input) is left unread.
void skip_to_close(void);

// One __config statement at file level (after the keyword).
void config_statement(void);

#endif
