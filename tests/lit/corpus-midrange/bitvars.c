/* Bit variables: set, cleared, copied, toggled and combined with other
   bits, loaded from the lowest bit of a byte and a word and from
   comparisons, tested as conditions, compared, read as values, passed as
   byte arguments and returned by functions; bits share a byte, so a store to
   one leaves its neighbours alone.
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RUN: %runc-84a %s
RESULT: r n
*/
#include <stdint.h>

#ifndef __ZV8
#define __bit uint8_t
#endif

__bit b1, b2, b3;
volatile uint8_t r[10];
volatile uint8_t n[3];
volatile uint16_t w16 = 0x0301;

static __bit isodd(uint8_t v) { return v & 1; }

static __bit above(uint8_t v, uint8_t limit) { return v > limit; }

static uint8_t pick(uint8_t c, uint8_t a) { return c ? a : a + 1; }

int main(void) {
  uint8_t i;
  b1 = 1;
  b2 = 0;
  b3 = 1;
  if (b1) r[0] = 1;
  if (!b2) r[1] = 2;
  b2 = b1;
  r[2] = b2 + b3;
  for (i = 0; i < 5; i++) {
    if (isodd(i)) n[0]++;
    b3 = above(i, 2);
    n[1] += b3;
    if (b3 == b1) n[2]++;
  }
  r[3] = pick(b1, 7) + pick(0, 7);
  b1 = !b1;
  r[4] = b1 | (b2 << 1);
  b1 ^= 1;
  b2 = w16;
  b3 = i > 3;
  r[5] = b1 + (b2 << 1) + (b3 << 2);
  b3 ^= b1;
  b2 &= b3;
  b1 |= b2;
  r[6] = b1 + (b2 << 1) + (b3 << 2);
  b1 = 0;
  b2 = 1;
  r[7] = b1 != b2;
  r[8] = b1 == b2;
  b3 = i & 1;
  r[9] = b3;
  return 0;
}
