/* 24-bit integers (the values stay within 24 bits, which the host holds
   in 32; the results are widened to 32-bit globals): loads and stores,
   addition and subtraction with the carry, shifts, conversions from and
   to the other widths, order, and the multiply, divide and remainder of
   the run-time routines, signed and unsigned.
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4 w1 l1 f1
*/
#include <stdint.h>
#include "../corpus/Inputs/int24.h"

volatile u24 a = 1600000UL, b = 321;
volatile s24 e = -1234567L, f = 89;
volatile int8_t c = -3;
volatile uint32_t u1, u2, u3, u4;
volatile int32_t s1, s2, s3, s4;
u24 x;
s24 y;
volatile uint16_t w1;
volatile int32_t l1;
volatile uint8_t f1;

int main(void) {
  x = a * 5 + b;
  u1 = x;
  x = a / b + a % b;
  u2 = x;
  x = a;
  x /= 7;
  x %= 100000UL;
  u3 = x;
  x = (a << 3) - (b >> 2) + (a >> 10);
  u4 = x;
  y = e * 6;
  s1 = y;
  y = e / f + e % f;
  s2 = y;
  y = e;
  y /= -3;
  y += c;
  s3 = y;
  y = (e >> 4) - f + (e >> 17);
  s4 = y;
  w1 = (uint16_t)(a - b);
  l1 = e;
  f1 = 0;
  if (e < f) f1 |= 1;
  if (a >= b) f1 |= 2;
  if (e != y) f1 |= 4;
  if (y >= e) f1 |= 8;
  return 0;
}
