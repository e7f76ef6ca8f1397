/* Bitwise operators on words, with constants and variables.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4 r5
*/
#include <stdint.h>

uint16_t x, y;
volatile uint16_t r1, r2, r3, r4, r5;

int main(void) {
  x = 0xA5C3;
  y = 0x0FF0;
  r1 = x & y;
  r2 = x | y;
  r3 = x ^ y;
  r4 = x & 0xFF00;
  r5 = y ^ 0x1234;
  return 0;
}
