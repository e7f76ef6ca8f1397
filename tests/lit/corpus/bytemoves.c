/* Shifts by whole bytes and by more than a byte, and the bytes of wider values taken alone: words
   and 32-bit values shifted left and right by 8, 16 and 24 (signed and
   unsigned, by name, as parameters and as results of expressions), the
   upper bytes of a 32-bit value narrowed to a byte, and arrays in one bank
   read and written at a byte index (bytes, words, an element one further
   on, the last element), single bits of each upper byte of a 32-bit value
   tested set and clear, its lowest bit set, shifts in place by one, and
   bits 23 to 30 and bit 31 taken as a byte (a float's exponent and sign),
   and 32-bit values shifted in place by whole bytes.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: wl wr ul ur sr hb sb cp ws sorted last lbits lset us ex inplace
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t wv[3] = {0x1234, 0x80FF, 0xFFFF};
volatile uint32_t uv[3] = {0x89ABCDEFUL, 0x7F00FF01UL, 0xFFFFFFFFUL};
volatile int32_t sv[3] = {-0x12345678L, 0x7EDCBA98L, -1L};
volatile uint16_t wl[3], wr[3];
volatile uint32_t ul[9], ur[9];
volatile int32_t sr[9];
volatile uint8_t hb[12], sb[12];
volatile uint8_t src[16], dst[16], cp[16], last;
volatile uint16_t wsrc[8], ws;
volatile uint8_t sorted[8];
volatile uint8_t lbits[3];
volatile uint32_t lset[3];
volatile uint32_t us[36];
volatile uint8_t ex[9];
volatile uint32_t inplace[12];

uint8_t byteOf(uint32_t v, uint8_t k) {
  if (k == 1) return (uint8_t)(v >> 8);
  if (k == 2) return (uint8_t)(v >> 16);
  return (uint8_t)(v >> 24);
}

int main(void) {
  uint8_t i, j, t;
  uint32_t u;
  int32_t s;
  for (i = 0; i < 3; i++) {
    wl[i] = (uint16_t)(wv[i] << 8);
    wr[i] = (uint16_t)(wv[i] >> 8);
    u = uv[i];
    s = sv[i];
    ul[3 * i] = u << 8;
    ul[3 * i + 1] = u << 16;
    ul[3 * i + 2] = u << 24;
    ur[3 * i] = u >> 8;
    ur[3 * i + 1] = (u + 1) >> 16;
    ur[3 * i + 2] = u >> 24;
    sr[3 * i] = s >> 8;
    sr[3 * i + 1] = s >> 16;
    sr[3 * i + 2] = (int32_t)((uint32_t)s << 8) >> 24;
    hb[4 * i] = (uint8_t)(u >> 8);
    hb[4 * i + 1] = (uint8_t)(u >> 16);
    hb[4 * i + 2] = (uint8_t)(u >> 24);
    hb[4 * i + 3] = byteOf(u, (uint8_t)(i + 1));
    sb[4 * i] = (uint8_t)(s >> 8);
    sb[4 * i + 1] = (uint8_t)(s >> 16);
    sb[4 * i + 2] = (uint8_t)(s >> 24);
    sb[4 * i + 3] = (uint8_t)((uint32_t)s >> 24);
  }
  for (i = 0; i < 16; i++) src[i] = (uint8_t)(i * 37 + 5);
  for (i = 0; i < 16; i++) dst[i] = src[i];
  for (i = 0; i < 15; i++) cp[i] = (uint8_t)(dst[i + 1] - src[i]);
  cp[15] = dst[15];
  last = src[15];
  for (i = 0; i < 8; i++) wsrc[i] = (uint16_t)(i * 0x1F3u + 0xFF);
  ws = 0;
  for (i = 0; i < 8; i++) ws += wsrc[i];
  for (i = 0; i < 8; i++) sorted[i] = (uint8_t)(0xC3 ^ (i * 29));
  for (i = 7; i > 0; i--)
    for (j = 0; j < i; j++)
      if (sorted[j] > sorted[j + 1]) {
        t = sorted[j];
        sorted[j] = sorted[j + 1];
        sorted[j + 1] = t;
      }
  for (i = 0; i < 3; i++) {
    u = uv[i];
    lbits[i] = 0;
    if (u & 0x100UL) lbits[i] |= 1;
    if (!(u & 0x4000UL)) lbits[i] |= 2;
    if (u & 0x10000UL) lbits[i] |= 4;
    if (!(u & 0x800000UL)) lbits[i] |= 8;
    if (u & 0x80000000UL) lbits[i] |= 16;
    if (!(u & 0x1000000UL)) lbits[i] |= 32;
    u <<= 1;
    u |= 1;
    u >>= 1;
    u >>= 1;
    lset[i] = u;
  }
  for (i = 0; i < 3; i++) {
    u = uv[i];
    us[12 * i] = u >> 9;
    us[12 * i + 1] = u >> 15;
    us[12 * i + 2] = u >> 17;
    us[12 * i + 3] = u >> 23;
    us[12 * i + 4] = u >> 25;
    us[12 * i + 5] = u >> 31;
    us[12 * i + 6] = u << 9;
    us[12 * i + 7] = u << 12;
    us[12 * i + 8] = u << 18;
    us[12 * i + 9] = u << 23;
    us[12 * i + 10] = u << 26;
    us[12 * i + 11] = (uint8_t)(u >> 23) + (uint32_t)(uint8_t)(u >> 12);
    ex[3 * i] = (uint8_t)(u >> 23);
    ex[3 * i + 1] = (uint8_t)(u >> 31);
    s = sv[i];
    ex[3 * i + 2] = (uint8_t)(s >> 23);
    u <<= 8;
    inplace[4 * i] = u;
    u >>= 16;
    inplace[4 * i + 1] = u;
    u = uv[i];
    u <<= 16;
    inplace[4 * i + 2] = u;
    u = uv[i];
    u >>= 8;
    inplace[4 * i + 3] = u;
  }
  STOP();
}
