/* An assignment of "a | k" to a global inside the first operand of "&&"
   in an argument: the optimiser stores a first and applies "|= k" in
   place, and the part stored first must still run before the branches
   that compute the truth value (g22 = a, then f((g22 |= 1) && b)); as the
   value returned, among other arguments, and stored from a call.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

static uint32_t g21 = 0xFFFFFFF9UL;
static uint32_t g22 = 4294967295UL;
volatile uint32_t vl20 = 0xBEC;
volatile int32_t r[10];

static uint32_t one(int32_t p) { return g22 + (uint32_t)p; }
static uint32_t three(uint32_t a, int32_t p, uint32_t c) { return g22 * 16 + (uint32_t)p * 4 + a + c; }

static uint32_t ret1(void) { return one((g22 = ((vl20 > g21) | 1UL)) && 1); }
static uint32_t ret3(int32_t k) {
  const int32_t l19 = -1L;
  uint32_t l20 = 0x0BECL;
  return three((uint32_t)l19, ((g22 = ((((l19 <= (l20 | 0x3826A056EBF4D39DLL)) < l20) > g21) | 2UL)) && k), l20);
}

int main(void) {
  uint8_t n = 0;
  r[n++] = (int32_t)ret1();
  r[n++] = (int32_t)g22;
  r[n++] = (int32_t)ret3(1);
  r[n++] = (int32_t)g22;
  r[n++] = (int32_t)ret3(0);
  g22 = 7;
  r[n++] = (int32_t)one((g22 = ((vl20 < g21) | 4UL)) && vl20);
  r[n++] = (int32_t)g22;
  STOP();
}
