/* An 8x8 to 16-bit multiply. */
#include <stdint.h>
volatile uint8_t a, b;
volatile uint16_t result;
void main(void) {
  result = (uint16_t)a * b;
  for (;;) continue; /* where the simulator stops */
}
