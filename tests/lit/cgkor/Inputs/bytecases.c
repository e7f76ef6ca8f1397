/*
 * Switches on a byte twice: once with two sparse cases and a default, once with a case for every
 * value from 0 to 255.
 */
#include <stdint.h>
volatile uint8_t r;
#define C4(n) case n: r = (uint8_t)(n + 1); break; case n + 1: r = (uint8_t)(n + 2); break; \
  case n + 2: r = (uint8_t)(n + 3); break; case n + 3: r = (uint8_t)(n + 4); break;
#define C16(n) C4(n) C4(n + 4) C4(n + 8) C4(n + 12)
#define C64(n) C16(n) C16(n + 16) C16(n + 32) C16(n + 48)
void some(uint8_t v) {
  switch (v) {
    case 3: r = 1; break;
    case 7: r = 2; break;
    default: r = 3;
  }
}
void all(uint8_t v) {
  switch (v) {
    /* The last case is 255, where the cast wraps 256 to 0. */
    C64(0) C64(64) C64(128) C64(192)
  }
}
int main(void) { some(r); all(r); return 0; }
