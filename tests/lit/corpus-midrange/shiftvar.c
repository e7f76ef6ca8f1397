/* Shifts by a count known only at run time, at every width, left and
   right, signed and unsigned: counts within a byte, across bytes and 0.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4 r5 r6 r7 r8 r9
*/
#include <stdint.h>
volatile uint8_t n = 3, m = 9, z = 0, b = 0xB5;
volatile int8_t sb = -77;
volatile uint16_t w = 0xB3C5;
volatile int16_t sw = -3000;
volatile uint32_t l = 0x89ABCDEFUL;
volatile int32_t sl = -123456789L;
volatile uint8_t r1, r2;
volatile int8_t r3;
volatile uint16_t r4;
volatile int16_t r5;
volatile uint32_t r6, r7;
volatile int32_t r8;
volatile uint16_t r9;
int main(void) {
  r1 = (uint8_t)(b << n);
  r2 = b >> n;
  r3 = sb >> n;
  r4 = w << m;
  r5 = sw >> n;
  r6 = l << m;
  r7 = l >> (uint8_t)(m + 12);
  r8 = sl >> m;
  r9 = w >> z;
  return 0;
}
