/* Multiply, divide and remainder of bytes, signed and unsigned, through
   the run-time routines: operands of both signs, a divisor larger than
   the dividend, the largest values, the compound assignments.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4
*/
#include <stdint.h>

volatile uint8_t a = 200, b = 7;
volatile int8_t e = -100, f = 9;
volatile uint8_t u1, u2, u3, u4;
volatile int8_t s1, s2, s3, s4;

int main(void) {
  u1 = (uint8_t)(a * b);
  u2 = (uint8_t)(a / b);
  u3 = (uint8_t)(a % b + b / a + 255 % b);
  u4 = a;
  u4 *= 3;
  u4 /= b;
  u4 %= 10;
  s1 = (int8_t)(e * f);
  s2 = (int8_t)(e / f + f / e);
  s3 = (int8_t)(e % f + -128 % f);
  s4 = e;
  s4 /= -7;
  s4 %= f;
  s4 *= -3;
  return 0;
}
