/* Values as conditions at every width (a value holds when it is not
   zero), and the complement and negation of words.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: flags n1 n2
*/
#include <stdint.h>

volatile uint8_t a = 0, b = 4;
volatile uint16_t c = 0x100, d = 0;
volatile uint32_t e = 0x1000000UL, f = 0;
volatile int16_t g = 1234;
volatile uint8_t flags;
volatile int16_t n1;
volatile uint16_t n2;

uint8_t id(uint8_t x) { return x; }

int main(void) {
  uint8_t i = 3;
  uint16_t w = c;
  flags = 0;
  if (a) flags |= 1;
  if (b) flags |= 2;
  if (c) flags |= 4;
  if (d) flags |= 8;
  if (e) flags |= 16;
  if (f) flags |= 32;
  if (id(b)) flags |= 64;
  while (i) {
    --i;
    w += 3;
  }
  if (w == 0x109) flags |= 128;
  n1 = -g;
  n2 = ~c + (uint16_t)-(int16_t)d;
  return 0;
}
