/* 64-bit integers read through pointers that reach RAM and constants: a
   const pointer parameter called with a table of constants and with a RAM
   array, a pointer to const set to RAM and then to a constant, static
   pointers to const initialised with RAM addresses, and a const void *
   that may be null (two bytes, MIXED-16; three bytes,
   MIXED-24, when the constants may lie above 0xFFFF: FILL near 64K on
   the 18F4X128).  Built for the software stack too, where the pointers
   live in frames and are pushed as arguments: the address of the table
   of constants pushed whole, and a two-byte pointer pushed into a
   three-byte parameter.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RUN: %runc --driver-option=-mstack=reentrant --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RESULT: rq
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#ifndef FILL
#define FILL 4
#endif
const uint8_t filler[FILL] = {1, 2, 3};
const int64_t cq[3] = {0x1122334455667788ll, -2, 0x0102030405060708ll};
int32_t raml = -77;
int64_t ramq[2] = {-0x123456789abcll, 0x7edcba9876543210ll};
static const int64_t *sp;
static const int64_t *sp0 = &ramq[1];
static const int32_t *sl = &raml;
volatile uint8_t one = 1, zero = 0;
volatile int64_t rq[9];
static int64_t qat(const int64_t *p, uint8_t i) { return p[i]; }
static int64_t vqat(const void *p, uint8_t i) { return p ? ((const int64_t *)p)[i] : 7; }
static int64_t lat(uint8_t i) {
  const int64_t *p = i ? cq : ramq;
  const void *v = p;
  int64_t k = *p;
  return vqat(v, i) + k + qat(p, 0);
}
int main(void) {
  int64_t l;
  sp = &ramq[one];
  rq[0] = qat(cq, 2);
  rq[1] = qat(ramq, one);
  rq[2] = vqat(cq, one);
  rq[3] = vqat(ramq, zero);
  rq[4] = vqat(0, 0);
  l = *sp;
  rq[5] = l;
  if (one) sp = &cq[0];
  l = *sp;
  rq[6] = l + filler[one];
  rq[7] = *(zero ? cq : ramq) - cq[one];
  rq[8] = lat(one) - lat(zero);
  STOP();
}
