/* A 16-bit sum over an array of 8 words. */
#include <stdint.h>
uint16_t src[8], result;
void main(void) {
  uint8_t i;
  result = 0;
  for (i = 0; i < 8; i++) result += src[i];
}
