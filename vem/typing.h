// typing: the tree builder with its checks and implicit conversions, the
// converters, the usual arithmetic conversions and the related helpers.
#ifndef VEM_TYPING_H
#define VEM_TYPING_H

#include <cstdint>

#include "types.h"

struct tree_node;
struct symbol;

// Builds the interior node (code, left, right) with the checks and
// conversions of the operator's row; consumes both operands.  NULL when an
// operand is missing.
tree_node *tree_build(uint32_t code, tree_node *left, tree_node *right);

// Converters.
tree_node *conv_type(tree_node *t, const type_record *tp);
tree_node *conv_basic(tree_node *t, uint32_t code, bool loud);
tree_node *conv_assign(tree_node *t, const type_record *tp, bool warn);

// The usual arithmetic conversions on two basic codes.
uint32_t arith_result(uint32_t x, uint32_t y, bool promote);
// The integer promotion of one basic code.
uint32_t promote_code(uint32_t code);
// The integer type of pointer arithmetic.
uint32_t index_type(const type_record *ptr, uint32_t index_code);
// The basic code of the size type (unsigned long or unsigned int).
uint32_t size_type_code(void);
type_record size_type(void);

tree_node *truth_value(tree_node *t);
tree_node *decay_array(tree_node *t);
tree_node *decay_function(tree_node *t);
bool is_lvalue(const tree_node *t);
tree_node *pointee_size(const tree_node *ptr, uint32_t index_code);

// The smallest type that holds v (signed for a negative value, unsigned
// otherwise), as the lexer and the compound-assignment rule use it.
uint32_t smallest_type_code(int64_t v);

#endif
