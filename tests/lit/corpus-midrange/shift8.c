/* Shifts of bytes by constant counts, left and right, unsigned and
   signed (an arithmetic right shift keeps the sign).
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4 s1 s2
*/
#include <stdint.h>

uint8_t x;
int8_t y;
volatile uint8_t r1, r2, r3, r4;
volatile int8_t s1, s2;

int main(void) {
  x = 0xB3;
  y = -100;
  r1 = x << 1;
  r2 = x >> 1;
  r3 = x << 3;
  r4 = x >> 5;
  s1 = y >> 2;
  s2 = y >> 1;
  return 0;
}
