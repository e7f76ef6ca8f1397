/* Comparisons of bytes in conditions: equality, and order of unsigned and
   signed bytes, against constants and variables.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: flags
*/
#include <stdint.h>

uint8_t a, b;
int8_t c, d;
volatile uint8_t flags;

int main(void) {
  a = 200;
  b = 7;
  c = -5;
  d = 3;
  flags = 0;
  if (a == 200) flags |= 1;
  if (a != b) flags |= 2;
  if (b < a) flags |= 4;
  if (a < b) flags |= 8;
  if (c < d) flags |= 16;
  if (d >= c) flags |= 32;
  if (a >= 200) flags |= 64;
  if (b == 0) flags |= 128;
  return 0;
}
