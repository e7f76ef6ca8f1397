/* A bitwise CRC-8 (polynomial 07h, first bit the highest) over 8 bytes. */
#include <stdint.h>
uint8_t src[8], result;
void main(void) {
  uint8_t i, bit, crc = 0;
  for (i = 0; i < 8; i++) {
    crc ^= src[i];
    for (bit = 0; bit < 8; bit++) crc = (crc & 0x80) ? (uint8_t)((crc << 1) ^ 0x07) : (uint8_t)(crc << 1);
  }
  result = crc;
}
