/* Operator assignments of 24- and 32-bit objects in place: the bitwise
   operators with constants and values, shifts by constants within and
   across bytes, additions and subtractions of constants whose bytes carry
   (and borrow) on, among them bytes of 0FFh, also as call arguments.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: a b c d e f g
*/
#include <stdint.h>
#include "../corpus/Inputs/int24.h"

volatile uint32_t a = 0x12345678UL, b = 0xFFFFFFF0UL, c = 0x00FF00FFUL, d;
volatile int32_t e = -1000000L;
volatile uint32_t f, g;
u24 x = 0x7FFF00UL;

uint32_t pass(uint32_t v) { return v; }

int main(void) {
  a |= 0x80000001UL;
  a &= 0xFFF0FFFFUL;
  a ^= c;
  b += 0x10UL;
  c += 0x01FF01FFUL;
  c -= 0x00FF0100UL;
  d = 0x10000000UL;
  d -= 1;
  d <<= 3;
  e >>= 5;
  e += 0x00FFFFFFL;
  x += 0x0100UL;
  x >>= 9;
  f = pass(a | 0x55UL) + x;
  g = c;
  g <<= 12;
  g ^= d;
  return 0;
}
