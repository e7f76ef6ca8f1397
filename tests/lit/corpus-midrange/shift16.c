/* Shifts of words by constant counts, within a byte and across it.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4 s1
*/
#include <stdint.h>

uint16_t x;
int16_t y;
volatile uint16_t r1, r2, r3, r4;
volatile int16_t s1;

int main(void) {
  x = 0xB3C5;
  y = -3000;
  r1 = x << 1;
  r2 = x >> 3;
  r3 = x >> 8;
  r4 = x << 8;
  s1 = y >> 2;
  return 0;
}
