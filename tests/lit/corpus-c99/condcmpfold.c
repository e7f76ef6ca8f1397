/* Branches on comparisons with a call on one side that become constant
   only once a local's value is known: a value above the largest 64-bit
   constant, a 32-bit value below 0, one at least 0, each with and without
   an else branch and as the right operand of "|" beside an assignment.
   The branch goes one way only, after the call, and the code of the way
   it takes stays.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r cnt g5
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r[6];
int32_t cnt;
uint32_t g2 = 5, g5;
uint64_t g64 = 9;

static int32_t bump(int32_t a, int32_t b) {
  cnt += a;
  return a + b;
}

static uint16_t above(void) {
  uint64_t l = 18446744073709551615UL;
  if (bump(3, (int32_t)g64) > l) return 1;
  return 2;
}

static uint16_t below(void) {
  uint32_t l = 0;
  if (bump(5, 1) < l)
    return 3;
  else
    return 4;
}

static uint16_t atleast(void) {
  uint32_t l = 0;
  uint16_t n = 10;
  if ((uint32_t)bump(7, 2) >= l) n += 5;
  return n;
}

static uint16_t either(uint32_t v) {
  uint32_t l = 0;
  if ((g5 = v) | ((uint32_t)bump(11, 0) < l))
    return 20;
  else
    return 21;
}

int main(void) {
  r[0] = above();
  r[1] = below();
  r[2] = atleast();
  r[3] = either(g2);
  r[4] = either(0);
  r[5] = (uint16_t)cnt;
  STOP();
}
