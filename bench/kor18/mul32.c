/* A 32-bit multiply (the low 32 bits of the product). */
#include <stdint.h>
volatile uint32_t a = 123456789UL, b = 987654321UL;
volatile uint32_t result;
void main(void) {
  result = a * b;
  for (;;) continue; /* where the simulator stops */
}
