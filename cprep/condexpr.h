// condexpr: the evaluator of #if, #elif and #assert expressions.
//
// Values are 64-bit integers with a signed-or-unsigned flag; macros expand
// while the expression is read; `defined` and a restricted `sizeof` over the
// basic type names (sizes from the -S table) are understood.
#ifndef CPREP_CONDEXPR_H
#define CPREP_CONDEXPR_H

#include <cstdint>

// Reads the expression up to the end of the line (the newline is left to
// the caller) and returns its value; 1 after any error.
uint64_t evaluate_condition(void);

#endif
