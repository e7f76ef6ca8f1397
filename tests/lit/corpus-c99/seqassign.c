/* Assignments whose values are read inside a sequence that an argument
   holds after a store: the optimiser splits *p = c ^ 7 into *p = c, then
   *p ^= 7, and the assignment of that value to v, read by "&", must still
   follow the first store (g ends 7, not 0).  The same with a comma
   operator written in the source, and with two arguments.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2 r3 g h
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
volatile uint32_t r1, r2;
volatile int32_t r3;
volatile uint32_t g, h;
uint32_t gw, hw;
static uint64_t add64(uint64_t a, uint64_t b) { return a + b; }
static int32_t add32(int32_t a, int32_t b) { return a + b; }
int main(void) {
  uint32_t *p = &gw, *q = &hw;
  int32_t v, w;
  (void)add64(6UL & (v = (*p = (((1UL >= 6L) >= 0x22DD97D366DB7AEBLL) ^ 7UL))), 1);
  r1 = (uint32_t)v;
  r3 = add32((*q = 5, w = (*q += 3)) & 12, 1);
  r2 = (uint32_t)w;
  g = gw;
  h = hw;
  STOP();
}
