/* Locals of several functions in the compiled stack, parameters kept
   across calls, a function called from two places.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2
*/
#include <stdint.h>

volatile uint16_t r1, r2;

static uint16_t scale(uint16_t v, uint8_t k) {
  uint16_t acc = 0;
  while (k != 0) {
    acc += v;
    k--;
  }
  return acc;
}

static uint16_t combine(uint16_t a, uint16_t b) {
  uint16_t x = scale(a, 3);
  uint16_t y = scale(b, 2);
  return x - y;
}

int main(void) {
  r1 = combine(1000, 300);
  r2 = scale(r1, 4) + combine(7, 2);
  return 0;
}
