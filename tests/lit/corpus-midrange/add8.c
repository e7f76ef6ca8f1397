/* 8-bit addition and subtraction, signed and unsigned, with constants and
   variables, wrapping at the byte.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4
*/
#include <stdint.h>

uint8_t a, b;
int8_t c, d;
volatile uint8_t u1, u2, u3, u4;
volatile int8_t s1, s2, s3, s4;

int main(void) {
  a = 200;
  b = 100;
  c = -100;
  d = 50;
  u1 = a + b;
  u2 = a - b;
  u3 = b - a;
  u4 = a + 77;
  s1 = c + d;
  s2 = c - d;
  s3 = d - c;
  s4 = c - 100;
  return 0;
}
