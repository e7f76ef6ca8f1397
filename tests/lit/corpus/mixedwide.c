/* Words, 32-bit integers and floats read through pointers that reach RAM
   and constants: a const pointer parameter called with a table of
   constants and with a RAM array (two bytes, MIXED-16; three bytes,
   MIXED-24, when the constants may lie above 0xFFFF: FILL near 64K on the
   18F4X128), a const void * that may be null (MIXED-24 on these devices),
   and a pointer chosen by a condition read twice in one expression.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RESULT: rl rw rt f0:f24 f1:f24 f2:f24
*/
#include <stdint.h>
#include "Inputs/stop.h"
#ifndef FILL
#define FILL 4
#endif
const uint8_t filler[FILL] = {1, 2, 3};
const uint32_t clongs[3] = {0x11223344ul, 0x55667788ul, 0x99aabbccul};
uint32_t rlongs[2] = {0xdeadbeeful, 0x01020304ul};
const uint16_t cw[3] = {0x1234, 0x5678, 0x9abc};
uint16_t rwd[3] = {0x1111, 0x2222, 0x3333};
volatile uint8_t one = 1, zero = 0;
volatile uint32_t rl[6];
volatile uint16_t rw[6];
volatile uint8_t rt[1];
const float cf[2] = {1.5f, -2.25f};
float rf[2] = {3.75f, 100.5f};
volatile float f0, f1, f2;
static float fat(const float *p, uint8_t i) { return p[i]; }
static float vfat(const void *p, uint8_t i) { return p ? ((const float *)p)[i] : 7.0f; }
static uint32_t lat(const uint32_t *p, uint8_t i) { return p[i]; }
static uint16_t wat(const uint16_t *p, uint8_t i) { return p[i]; }
static uint32_t vlat(const void *p, uint8_t i) { return p ? ((const uint32_t *)p)[i] : 7; }
static uint16_t vwat(const void *p, uint8_t i) { return p ? ((const uint16_t *)p)[i] : 7; }
int main(void)
{
    const uint32_t *lp;
    rl[0] = lat(clongs, 2);
    rl[1] = lat(rlongs, one);
    rl[2] = vlat(clongs, one);
    rl[3] = vlat(rlongs, zero);
    rl[4] = vlat(0, 0);
    lp = one ? clongs : rlongs;
    rl[5] = *lp + lp[one];
    rw[0] = wat(cw, 2);
    rw[1] = wat(rwd, one);
    rw[2] = vwat(cw, one);
    rw[3] = vwat(rwd, 2);
    rw[4] = vwat(0, 0);
    rw[5] = *(one ? cw : rwd) + filler[one];
    rt[0] = (uint8_t)(lat(rlongs, 0) >> 24);
    f0 = fat(cf, one) + fat(rf, zero);
    f1 = vfat(cf, zero) + vfat(rf, one);
    f2 = vfat(0, 0);
    STOP();
}
