/* Results that come back through the parameter area, which lies over the
   callee's parameters, temporaries and autos: each result is computed from
   values of that frame, which its store must not overwrite before they are
   read.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r w l
*/
#include <stdint.h>

volatile uint16_t w[4];
volatile uint16_t r[3];
volatile uint32_t l;

static uint16_t pairsum(volatile uint16_t *p) { return *p + p[1]; }

static uint16_t mix(uint8_t a, uint8_t b) {
  uint16_t t = a * 3;
  return (uint16_t)(b << 8) + t + a;
}

static uint32_t wide(uint16_t x, uint16_t y) {
  uint32_t t = x;
  return (t << 16) + y + x;
}

int main(void) {
  w[0] = 1;
  w[1] = 2;
  w[2] = 300;
  w[3] = 400;
  r[0] = pairsum(w);
  r[1] = pairsum(w + 2);
  r[2] = mix(5, 7);
  l = wide(0x1234, 0x5678);
  return 0;
}
