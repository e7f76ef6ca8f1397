/* 16-bit addition and subtraction with carries and borrows across the
   bytes, signed and unsigned.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: u1 u2 u3 u4 s1 s2 s3
*/
#include <stdint.h>

uint16_t a, b;
int16_t c, d;
volatile uint16_t u1, u2, u3, u4;
volatile int16_t s1, s2, s3;

int main(void) {
  a = 40000;
  b = 30000;
  c = -1000;
  d = 2500;
  u1 = a + b;
  u2 = a - b;
  u3 = b - a;
  u4 = a + 0x1FF;
  s1 = c + d;
  s2 = c - d;
  s3 = d - 3000;
  return 0;
}
