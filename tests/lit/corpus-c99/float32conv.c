/* 32-bit floats converted from integers of each width, signed and
   unsigned, and back to integers (the integer part).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: fb:f32 fw:f32 fl:f32 fub:f32 fuw:f32 ful:f32
RESULT: ib iw it il uw ul
*/
#include "../corpus/float24conv.c"
