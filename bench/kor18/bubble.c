/* A bubble sort of 16 bytes, ascending. */
#include <stdint.h>
volatile uint8_t src[16];
void main(void) {
  uint8_t i, j, t;
  for (i = 15; i > 0; i--)
    for (j = 0; j < i; j++)
      if (src[j] > src[j + 1]) {
        t = src[j];
        src[j] = src[j + 1];
        src[j + 1] = t;
      }
  for (;;) continue; /* where the simulator stops */
}
