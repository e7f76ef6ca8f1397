/* A 32-bit unsigned divide. */
#include <stdint.h>
volatile uint32_t a = 3987654321UL, b = 12345UL;
volatile uint32_t result;
void main(void) {
  result = a / b;
  for (;;) continue; /* where the simulator stops */
}
