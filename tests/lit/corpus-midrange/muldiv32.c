/* Multiply, divide and remainder of 32-bit integers, signed and unsigned,
   through the run-time routines: the operators and their compound
   assignments, operands of both signs, a divisor larger than the
   dividend, the largest values.
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4
*/
#include <stdint.h>

volatile uint32_t a = 4000000000UL, b = 12345;
volatile int32_t e = -123456789L, f = 5678;
volatile uint32_t u1, u2, u3, u4;
volatile int32_t s1, s2, s3, s4;

int main(void) {
  u1 = a * b;
  u2 = a / b + 0xFFFFFFFFUL % b;
  u3 = a % b + b / a;
  u4 = a;
  u4 *= 3;
  u4 /= 10;
  u4 %= 1000000UL;
  s1 = e * f;
  s2 = e / f + f / e;
  s3 = e % f + -2147483647L % f;
  s4 = e;
  s4 /= -100;
  s4 %= 99999L;
  s4 *= -7;
  return 0;
}
