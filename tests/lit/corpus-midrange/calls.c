/* Calls: a byte parameter in W, further parameters in the callee's
   parameter area, byte results in W and word results in the parameter
   area, calls nested in arguments.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4
*/
#include <stdint.h>

volatile uint8_t r1, r2;
volatile uint16_t r3, r4;

static uint8_t max8(uint8_t a, uint8_t b) { return a > b ? a : b; }

static uint8_t inc(uint8_t a) { return a + 1; }

static uint16_t mix(uint16_t a, uint8_t b, uint16_t c) { return a - c + b; }

static void store(uint16_t v) { r4 = v; }

int main(void) {
  r1 = max8(17, 42);
  r2 = inc(inc(inc(r1)));
  r3 = mix(5000, 7, 1234);
  store(r3 + 1);
  return 0;
}
