/* Conversions between 32-bit integers and the narrower ones, both ways,
   signed and unsigned, and 32-bit parameters and results of functions.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: l1 l2 l3 l4 m1 b1 b2 w1 w2 r1
*/
#include <stdint.h>

volatile int8_t sb = -100;
volatile uint8_t ub = 200;
volatile int16_t sw = -30000;
volatile uint16_t uw = 60000u;
volatile int32_t sl = -19088744L;
volatile int32_t l1, l2, r1;
volatile uint32_t l3, l4, m1;
volatile uint8_t b1;
volatile int8_t b2;
volatile uint16_t w1;
volatile int16_t w2;

int32_t scale(int32_t x, uint32_t y) { return x * 2 - (int32_t)(y >> 1); }

int main(void) {
  l1 = sb;
  l2 = sw;
  l3 = ub;
  l4 = uw;
  m1 = (uint32_t)sb + (uint32_t)sw;
  b1 = (uint8_t)sl;
  b2 = (int8_t)(sl >> 8);
  w1 = (uint16_t)sl;
  w2 = (int16_t)(sl >> 16);
  r1 = scale(sl, 0x80000001UL);
  return 0;
}
