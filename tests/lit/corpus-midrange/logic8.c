/* Bitwise operators on bytes: and, or, exclusive or and complement, with
   constants and variables, in expressions and as compound assignments.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4 r5 r6 r7
*/
#include <stdint.h>

uint8_t x, y;
volatile uint8_t r1, r2, r3, r4, r5, r6, r7;

int main(void) {
  x = 0xC5;
  y = 0x3A;
  r1 = x & y;
  r2 = x | y;
  r3 = x ^ y;
  r4 = ~x;
  r5 = x & 0x0F;
  r6 = (uint8_t)(y | 0x80);
  r7 = 0x55;
  r7 ^= x;
  r7 &= 0xF0;
  r7 |= 1;
  return 0;
}
