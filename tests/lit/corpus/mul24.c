/* 24-bit unsigned products (the run-time multiply of three-byte integers)
   over edge values and mixed ones, widened to 32 bits for the comparison:
   the host holds the 24-bit type in 32 bits and wraps the product.
RUN: %runc %s
RESULT: prod
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifdef __ZV8
typedef __uint24 u24;
#define WRAP24(x) (x)
#else
typedef uint32_t u24;
#define WRAP24(x) ((x)&0xFFFFFFUL)
#endif

volatile u24 v[8] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x123456, 0x800000, 0xFFFFFF};
volatile uint32_t prod[64];

int main(void) {
  uint8_t i, j;
  u24 a, b;
  for (i = 0; i < 8; i++)
    for (j = 0; j < 8; j++) {
      a = v[i];
      b = v[j];
      prod[8 * i + j] = (uint32_t)WRAP24((u24)(a * b));
    }
  STOP();
}
