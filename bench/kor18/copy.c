/* A byte copy loop: 16 bytes from src to dst. */
#include <stdint.h>
volatile uint8_t src[16], dst[16];
void main(void) {
  uint8_t i;
  for (i = 0; i < 16; i++) dst[i] = src[i];
  for (;;) continue; /* where the simulator stops */
}
