/* Multiply, divide and remainder of 16-bit integers, signed and unsigned,
   through the run-time routines: the operators and their compound
   assignments, operands of both signs, a divisor larger than the
   dividend, the largest values, a product returned by a function (too
   much code for the 1K words of the 16F84A).
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4
*/
#include <stdint.h>

volatile uint16_t a = 40000u, b = 123;
volatile int16_t e = -1234, f = 56;
volatile uint16_t u1, u2, u3, u4;
volatile int16_t s1, s2, s3, s4;

uint16_t product(uint16_t x, uint16_t y) { return x * y; }

int main(void) {
  u1 = a * b;
  u2 = a / b + 65535u % b;
  u3 = a % b + b / a - 65535u / b;
  u4 = product(a, a);
  u4 += a;
  u4 *= 3;
  u4 /= 10;
  u4 %= 1000;
  s1 = e * f;
  s2 = e / f + -32767 / f;
  s3 = e % f + f / e + -32767 % e;
  s4 = e;
  s4 /= -100;
  s4 %= -100;
  s4 *= 7;
  return 0;
}
