/* 32-bit floats (IEEE singles): constants,
   + - * /, the compound assignments, negation and the comparisons.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: sum:f32 diff:f32 prod:f32 quot:f32 acc:f32 neg:f32 order
*/
#include "../corpus/float24.c"
