/* A signed value masked with a constant that keeps its sign bit, then
   shifted right: the shift fills with copies of the sign bit, so the mask
   cannot move behind the shift as it can for an unsigned value or a mask
   without the sign bit.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "Inputs/stop.h"

int16_t a, vv;
int32_t b;
uint16_t u;
volatile int16_t v;
volatile int16_t r0, r1, r4;
volatile int32_t r2;
volatile uint16_t r3;
volatile int32_t r5;

int main(void)
{
    a = -13935;
    b = -638075973L;
    u = 0xC9F1;
    v = -13935;
    vv = v;
    r0 = (int16_t)((int16_t)(a & (int16_t)-32768) >> 2);
    r1 = (int16_t)((int16_t)(vv & (int16_t)-32768) >> 2);
    r2 = (int32_t)(b & (int32_t)(-2147483647L - 1)) >> 3;
    r3 = (uint16_t)((uint16_t)(u & 0x8000U) >> 2);
    r4 = (int16_t)((int16_t)(vv & 0x7FF0) >> 4);
    r5 = (int32_t)(b & (int32_t)0xFFFF0000UL) >> 12;
    STOP();
}
