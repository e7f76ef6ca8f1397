/* A small floating-point kernel in the 32-bit format (IEEE singles): a square
   root by Newton's method (divide, add, multiply by a constant) in a
   fixed number of steps, comparisons of the root, a polynomial by
   Horner's rule, and the integer part of the result.
RUN: %runc %s
RESULT: root:f32 poly:f32 order whole
*/
#include "../corpus/fnewton.c"
