/* A 16-bit sum over an array of 8 words. */
#include <stdint.h>
volatile uint16_t src[8], result;
void main(void) {
  uint8_t i;
  uint16_t sum = 0;
  for (i = 0; i < 8; i++) sum += src[i];
  result = sum;
  for (;;) continue; /* where the simulator stops */
}
