/* 24-bit integers in functions on the software stack (Inputs/reentops.h),
   and word results widened to 24 and 32 bits as they come back.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: d1 d2 m1 m2 t1 k1 f1 q1 q2 r1 h1 h2 x1 x2 w1 w2 w3
*/
#include <stdint.h>
#include "Inputs/stop.h"

#include "Inputs/int24.h"

typedef s24 ws;
typedef u24 wu;
#define WMASK 0x5A5A5AUL
#include "Inputs/reentops.h"

/* word results widened as they come back in btemp: to 24 bits and to
   32, with the sign or zero-filled */
int16_t neg16(int16_t v)
{
    return -v;
}

uint16_t twice16(uint16_t v)
{
    return v * 2;
}

s24 widen(int16_t v, uint16_t u)
{
    s24 a = neg16(v);
    u24 b = twice16(u);
    return a + (s24)b;
}

volatile int32_t w1, w2;
volatile uint32_t w3;
volatile int32_t d1, d2, m1, m2, k1, q1, q2, r1, h2;
volatile uint32_t t1, f1, h1, x1, x2;

int main(void)
{
    d1 = diff3(100000L, -5, 70000L);
    d2 = diff3(-8000000L, 100, -12345L);
    m1 = mul(-1234, 5678);
    m2 = mul(4000, 2000);
    t1 = tri(70000UL, 3000);
    k1 = keep(500000L, -70000L);
    f1 = fact(8);
    q1 = quot(-1000000L, 7);
    q2 = quot(8388607L, -4096);
    r1 = rem(-1000000L, 7);
    h1 = shl(0x1234UL, 9);
    h2 = sar(-0x654321L, 5);
    x1 = mix(0xABCDEFUL, 6);
    x2 = mix(0x100UL, 0);
    w1 = widen(12345, 40000U);
    w2 = neg16(-30000);
    w3 = twice16(50000U);
    STOP();
}
