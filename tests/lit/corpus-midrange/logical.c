/* Logical operators and the conditional operator in conditions and as
   values.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4
*/
#include <stdint.h>

uint8_t a, b, c;
volatile uint8_t r1, r2, r3, r4;

int main(void) {
  a = 3;
  b = 0;
  c = 9;
  if (a && c) r1 = 1;
  if (a && b) r1 |= 2;
  if (b || c) r2 = 1;
  if (!b) r2 |= 4;
  r3 = a > c ? a : c;
  r4 = (a == 3 && c != 9) ? 10 : 20;
  return 0;
}
