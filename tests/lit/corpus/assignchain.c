/* Chains of more than five plain assignments: the inner assignments of a
   chain become statements of their own, run first, and each assignment
   above takes the value the one below it stored (truncated to the inner
   target's type where the targets differ in width).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r8 r16
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t a, b, c, d, e, f, g, h;
uint16_t w1, w2, w3, w4, w5, w6, w7;
int8_t s;
volatile uint16_t x = 0x1234;
volatile uint8_t r8[9];
volatile uint16_t r16[7];

int main(void) {
  a = b = c = d = e = f = g = h = (uint8_t)(x + 1);
  w1 = w2 = w3 = s = w4 = w5 = w6 = w7 = x * 3;
  r8[0] = a, r8[1] = b, r8[2] = c, r8[3] = d, r8[4] = e;
  r8[5] = f, r8[6] = g, r8[7] = h, r8[8] = (uint8_t)s;
  r16[0] = w1, r16[1] = w2, r16[2] = w3, r16[3] = w4;
  r16[4] = w5, r16[5] = w6, r16[6] = w7;
  STOP();
}
