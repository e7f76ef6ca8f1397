// consteval: the constant-expression test and the integer evaluator.
//
// The parser does not fold the trees it writes (the code generators do);
// it only asks whether a tree is a constant expression and, where it needs
// the number (case values, array dimensions, enumerator values, absolute
// addresses, subscript bounds), evaluates it.  The evaluator computes as C
// does on the target: every value is held at the width and signedness of
// its C type (the -Z type sizes), conversions truncate or extend, and binary
// operators apply the usual arithmetic conversions first.
#ifndef VEM_CONSTEVAL_H
#define VEM_CONSTEVAL_H

#include <cstdint>

struct tree_node;

// The constant-expression test; an absent tree counts as constant.
bool is_const(const tree_node *t);

// Evaluates t to an integer; false when it holds anything the evaluator
// does not know (the value is then not defined).
bool fold_int(const tree_node *t, int64_t *value);

// The integer constant 0, possibly under conversions to integral types.
bool is_zero_const(const tree_node *t);

// The value v held in an underived integer type of basic code `code`:
// truncated to the type's width, then sign- or zero-extended (a bit or
// _Bool holds 0 or 1).  Codes without an integer width return v.
int64_t const_in_type(int64_t v, uint32_t code);

#endif
