// pcode: the writer of the p-code file.
//
// Three streams: the output (header, attribute and section records, and the
// declarations of file scope that go there), the body temporary file
// (everything written while functions and blocks are compiled) and the
// string file (the bytes of string literals, as they are met).  At the end
// the body is copied behind the output and one string record per used
// string is appended, strings that end alike sharing their tails.
//
// Every record is preceded by a position record when its position differs
// from the last one written to the same part of the file, and by the
// records it depends on (types before declarations, declarations before the
// expressions that use them), each written once.
#ifndef VEM_PCODE_H
#define VEM_PCODE_H

#include <cstdint>
#include <cstdio>

struct symbol;
struct tree_node;
struct type_record;
struct vector;
struct switch_context;

// ---------------------------------------------------------------------------
// Streams

extern FILE *pcode_out;      // the output (standard output in the program)
extern FILE *pcode_body;     // the body file
extern FILE *pcode_strings;  // the string file
extern const char *pcode_body_name;
extern const char *pcode_string_name;

// The line last written to the body stream (function-information file).
extern uint32_t pcode_body_line;

// With -S: writes the pending source-echo records to the stream (installed
// by the source-echo module; nothing when none is installed).
extern void (*pcode_echo_handler)(FILE *stream);

// Creates the string file under `string_name` (a new temporary file when
// NULL) and the body file; fatal 141 "temporary" when either fails.
void pcode_open_temps(const char *string_name);
// Sets a stream the writer writes for speed: no locking (one thread) and a
// large buffer.  Call before the first write.
void pcode_fast_stream(FILE *stream);
// The final assembly: the body copied behind the output, then the string
// records.  Fatal 302 when a temporary file cannot be reopened, 301 on a
// short string file.
void pcode_finish(void);
// Closes and removes the temporary files (the string file goes to the debug
// package first).  Safe to call more than once.
void pcode_close_temps(void);
// Back to the start-up state (tests): forgets streams, positions, written
// guards and counters.
void pcode_reset(void);

// ---------------------------------------------------------------------------
// Inline assembly with operands (the asm statement)

struct asm_operand {
  bool ao_output;       // output (true) or input operand
  const char *ao_name;  // symbolic name, or NULL
  const char *ao_constraint;
  const char *ao_expr;  // the operand's expression text
};

struct asm_stmt {
  const char *xa_template;
  vector *xa_opnds;     // asm_operand*, outputs and inputs in order (may be NULL)
  vector *xa_clobbers;  // const char* (may be NULL)
};

// ---------------------------------------------------------------------------
// Records

void emit_header(FILE *stream);
// A position record when (file, line) differs from the stream's last one.
void emit_position(const char *file, uint32_t line, FILE *stream);
// The position of a symbol's definition (its declaration when not defined).
void emit_symbol_position(FILE *stream, const symbol *sy);
// "{" (open) or "}" to the body, after the position record.
void emit_scope_mark(bool open);

// The declaration record of sy with its dependencies; `stream` may be NULL
// (the lean and rich rules choose).
void emit_var(symbol *sy, FILE *stream);
void emit_enum(symbol *tag, FILE *stream);
void emit_enum_once(symbol *tag, FILE *stream);
void emit_struct(symbol *tag, bool is_union, FILE *stream);
void emit_type_decls(const type_record *tp, FILE *stream);
void emit_tree_decls(const tree_node *t, FILE *stream);

// The prefix form of an expression.
void emit_tree(const tree_node *t, FILE *stream);
// "[e ... ]" (the conversions at the top dropped; "1" when nothing is left).
void emit_expr_stmt(const tree_node *t, FILE *stream);
void emit_label(uint32_t label);
void emit_exit_label(uint32_t label);
void emit_named_label(const symbol *function);
void emit_function_end(void);
void emit_switch(const switch_context *sw);
// "[p " + text + " ]"; in the body preceded by the position record.
void emit_pragma(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
void emit_asm_text(const char *text, const char *operands);
void emit_asm_stmt(const asm_stmt *xa);
void emit_global_label(const char *prefix, long number);
// One string-file entry for the string leaf t (label tn_strlab, length
// tn_strlen): the bytes and their terminating zero, with the qualifiers.
void emit_string(const tree_node *t, const char *bytes, uint64_t qualifiers);
// One initialiser element line (the expression, or "1").
void emit_init_expr(const tree_node *t, FILE *stream);
// Writes the attribute records still missing and returns the attribute
// token of a declaration record ("~T0" or "~T3T7"; interned).
const char *emit_attr_list(vector *attrs, FILE *stream);
void emit_qualifiers(uint64_t bits, FILE *stream);
void mark_string_used(uint32_t label);

// Type strings: the semantic string (after a grave accent) and the lexical
// one (after an apostrophe), without the quote character.  Interned.
const char *type_string(const type_record *tp);
const char *lex_type_string(const type_record *tp);

// Counters of the string file (tests, traces).
uint32_t pcode_string_count(void);
uint32_t pcode_string_longest(void);

#endif
