/* Comparisons of words: equality and order, unsigned and signed.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: flags
*/
#include <stdint.h>

uint16_t a, b;
int16_t c, d;
volatile uint8_t flags;

int main(void) {
  a = 40000;
  b = 300;
  c = -700;
  d = 600;
  flags = 0;
  if (a == 40000) flags |= 1;
  if (a != b) flags |= 2;
  if (b < a) flags |= 4;
  if (a < b) flags |= 8;
  if (c < d) flags |= 16;
  if (d >= c) flags |= 32;
  if (b >= 300) flags |= 64;
  if (a == 0) flags |= 128;
  return 0;
}
