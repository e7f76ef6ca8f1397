/* Conversions between bytes and words: widening with and without sign,
   narrowing to the low byte, the high byte by a shift.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: w1 w2 s1 b1 b2
*/
#include <stdint.h>

uint8_t u;
int8_t s;
uint16_t w;
volatile uint16_t w1;
volatile int16_t s1;
volatile int16_t w2;
volatile uint8_t b1, b2;

int main(void) {
  u = 200;
  s = -3;
  w = 0x1234;
  w1 = u;
  w2 = s;
  s1 = s + 1000;
  b1 = (uint8_t)w;
  b2 = (uint8_t)(w >> 8);
  return 0;
}
