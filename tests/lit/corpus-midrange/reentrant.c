/* Functions qualified reentrant on a core without a software stack: the
   qualifier is ignored (with a warning) and they run on the compiled
   stack, called from main and from each other, with every stack model
   the driver may be given (hybrid and software become compiled).
RUN: %runc-2a08 %s
RUN: %runc-2a08 --driver-option=--stack=hybrid %s
RUN: %runc-2a08 --driver-option=--stack=software %s
RUN: %runc-84a %s
RESULT: r1 r2 r3
*/
#include <stdint.h>

#ifndef __ZV8
#define __reentrant
#endif

volatile int16_t r1, r2, r3;
volatile int16_t seed = 21;

__reentrant int16_t twice(int16_t n) { return n + n; }
__reentrant int16_t sum3(int16_t a, int16_t b, int16_t c) { return twice(a) + b - c; }

int main(void) {
  r1 = twice(seed);
  r2 = sum3(seed, 7, -3);
  r3 = twice(sum3(1, 2, 3));
  return 0;
}
