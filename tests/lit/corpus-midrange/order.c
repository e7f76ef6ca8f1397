/* The order of bytes and words read from memory at run time (nothing
   folds): signed and unsigned, operands of both signs, equal operands,
   the extreme values.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: fb fw
*/
#include <stdint.h>

volatile uint8_t a = 200, b = 7;
volatile int8_t c = -5, d = 3, e = -128, f = 127;
volatile int16_t g = -700, h = 600, k = -32768;
volatile uint16_t m = 40000u, n = 300;
volatile uint8_t fb, fw;

int main(void) {
  fb = 0;
  if (b < a) fb |= 1;
  if (c < d) fb |= 2;
  if (d < c) fb |= 4;
  if (c >= d) fb |= 8;
  if (e < f) fb |= 16;
  if (c < 0) fb |= 32;
  if (d >= 3) fb |= 64;
  if (e >= c) fb |= 128;
  fw = 0;
  if (g < h) fw |= 1;
  if (h < g) fw |= 2;
  if (k < g) fw |= 4;
  if (g >= g) fw |= 8;
  if (n < m) fw |= 16;
  if (m < n) fw |= 32;
  if (g < 0) fw |= 64;
  if (h >= 600) fw |= 128;
  return 0;
}
