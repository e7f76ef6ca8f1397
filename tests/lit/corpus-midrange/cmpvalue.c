/* Comparisons as values (1 or 0) at every width, stored as bytes, words
   and longs, and used in arithmetic.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: t1 t2 t3 t4 t5 t6
*/
#include <stdint.h>

volatile uint8_t a = 7, b = 9;
volatile int16_t c = -5, d = 300;
volatile uint32_t e = 0x10000UL, f = 0xFFFFUL;
volatile uint8_t t1, t2;
volatile uint16_t t3, t4;
volatile uint32_t t5;
volatile uint8_t t6;

int main(void) {
  t1 = a < b;
  t2 = a == b;
  t3 = c < d;
  t4 = (c >= d) + 5;
  t5 = e > f;
  t6 = (a != b) + (e == f) + (c < 0);
  return 0;
}
