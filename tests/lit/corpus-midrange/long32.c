/* 32-bit integers: addition and subtraction with the carry through every
   byte, the bitwise operators, shifts by constants within and across
   bytes (arithmetic for signed values), increment and decrement in place,
   equality and order, signed and unsigned, a negation in a function
   that takes and returns a long.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RUN: %runc-zv8cc %s
RESULT: a b c d e f g h s1 s2 t1 t2 w1
*/
#include <stdint.h>

volatile uint32_t a = 0x12345678UL, b = 0xFEDCBA98UL, c, d, e, f, g, h;
volatile int32_t s1 = -100000L, s2;
volatile uint8_t t1, t2;
volatile uint16_t w1;

int32_t neg(int32_t x) { return -x; }

int main(void) {
  c = a + b;
  d = a - b;
  e = (a & 0xFF00FF00UL) | (b ^ 0x0F0F0F0FUL);
  f = a << 4;
  g = b >> 12;
  s2 = s1 >> 3;
  h = ~a + (b << 20) + (a >> 27);
  t1 = 0;
  if (a > b) t1 |= 1;
  if (a <= b) t1 |= 2;
  if (a == 0x12345678UL) t1 |= 4;
  if (b != a) t1 |= 8;
  if (c == 0) t1 |= 16;
  if (d >= c) t1 |= 32;
  t2 = 0;
  if (s1 < s2) t2 |= 1;
  if (s2 >= s1) t2 |= 2;
  if (s1 < 0) t2 |= 4;
  if (s2 > -12501L) t2 |= 8;
  w1 = (uint16_t)(a >> 8);
  a++;
  b--;
  c = 0xFFFFFFFFUL;
  c++;
  d = 0;
  d--;
  s1 = neg(s1) - 5;
  return 0;
}
