/* Objects changed in place by other objects (24- and 32-bit sums and
   differences whose carry runs through bytes of 0FFh, words shifted in
   place), also as the argument values of a call; and a widened signed
   byte shifted by a count in a variable, whose loop counter must not
   share a register with the value.
RUN: %runc-2a08 %s
RESULT: l t u q
*/
#include <stdint.h>

volatile uint32_t l[4];
volatile int32_t t[2];
volatile uint16_t u[3];
volatile uint32_t q;
volatile int8_t in[2] = {-50, 77};
volatile uint8_t count[2] = {3, 9};

static uint32_t twice(uint32_t v) { return v + v; }

int main(void) {
  uint32_t a = 0x00FFFFFFul, b = 0x01000001ul, c;
  int32_t s = -100000l, d = 65535l;
  uint8_t i;
  a += b;
  l[0] = a;
  b -= a;
  l[1] = b;
  c = 0xFFFFFFFFul;
  c += l[0];
  l[2] = c;
  s -= d;
  t[0] = s;
  s += d + d;
  t[1] = s;
  q = twice((a + c) << 3);
  for (i = 0; i < 2; i++) {
    int8_t v = in[i];
    uint8_t k = count[i];
    u[i] = (uint16_t)v >> k;
  }
  u[2] = (uint16_t)(u[0] << 4) >> 2;
  l[3] = l[0] - l[2];
  return 0;
}
