// unit: the translation-unit loop, file-level declarations with their
// placements, and the initialiser records of the p-code.
#ifndef VEM_UNIT_H
#define VEM_UNIT_H

#include <cstdint>
#include <cstdio>
#include <vector>

struct symbol;
struct type_record;
struct vector;

// File-level EXTERN objects declared in rich mode, in declaration order
// (NULL until the first one).
extern vector *unit_declared_objects;

// One-shot flags of the iar-mode pragmas "__printf_args" and "inline": they
// apply to the next function declared.
extern bool unit_pending_printf_args;
extern bool unit_pending_inline;
// Called for a scalar initialiser while configuration data loading is on
// (the initialised-register rule; NULL until installed).
struct tree_node;
extern void (*unit_cfg_init_hook)(symbol *sy, const tree_node *value);

// Gives a function's type qualifier bits: the type becomes a qualified
// link to a hidden typedef holding the function type (bits are added to a
// link that is there already).
void qualify_function(symbol *sy, uint64_t bits);
// The same for a function type that is not yet a symbol's.
void qualify_function_type(type_record *tp, uint64_t bits);

// Back to the start-up state of the unit driver, the function-body and
// statement state (tests that run several units in one process).
void unit_reset(void);

// Reads the whole unit; returns at end of input after the end-of-unit work.
void translation_unit(void);
// One file-level declaration.
void external_declaration(void);

// The initialiser of `sy`, with the token after "=" unread, to the body.
void emit_init(symbol *sy);
// The braced initialiser of `copy`, the hidden static copy that gives
// automatic aggregate `object` its initial value (C99).  Values that are no
// constants are zeros in the copy; each becomes an assignment to its element
// or member of `object`, appended to `assignments` in the order of the
// object, to be evaluated after the copy has been assigned.
void emit_auto_init(symbol *copy, symbol *object, std::vector<tree_node *> *assignments);
// The stream the records of a compound literal go to: while the initial
// value of an automatic aggregate is read (and its record held back), the
// body that record goes to, so that the literal's records come before it;
// otherwise the body.
FILE *unit_literal_records(void);
// The elements of one aggregate level: the number of elements written, or
// -1 on failure.  With `nesting` clear the array level of `tp` is ignored.
int emit_aggregate_init(const type_record *tp, bool nesting, FILE *f);
// A zero initialiser for a type.
void emit_fill_init(const type_record *tp, FILE *f, bool nesting);

#endif
