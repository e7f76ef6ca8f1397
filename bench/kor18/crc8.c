/* A bitwise CRC-8 (polynomial 07h, first bit the highest) over 8 bytes. */
#include <stdint.h>
volatile uint8_t src[8], result;
void main(void) {
  uint8_t i, k, crc = 0;
  for (i = 0; i < 8; i++) {
    crc ^= src[i];
    for (k = 0; k < 8; k++) crc = (crc & 0x80) ? (uint8_t)((crc << 1) ^ 0x07) : (uint8_t)(crc << 1);
  }
  result = crc;
  for (;;) continue; /* where the simulator stops */
}
