/* Compound assignments on 32- and 24-bit locals and parameters of
   reentrant functions, which live in the frame on the software stack:
   each operator with an operand in a temporary, a constant and a shift by
   one, the multiply through its run-time routine, and the updated value
   kept across a recursive call.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: a1 a2 a3 a4 t1 t2 t3 t4
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifdef __ZV8
typedef __int24 s24;
typedef __uint24 u24;
#else
typedef int32_t s24;
typedef uint32_t u24;
#endif

int32_t ops32(int32_t l, int32_t x, uint32_t m, int16_t k)
{
    uint32_t u = m;
    l += x;
    l <<= 1;
    u |= (uint32_t)l;
    l -= 123456L;
    u &= 0xFFF0FFFFUL;
    u ^= m;
    l *= k;
    u >>= 1;
    l >>= 2;
    l += 1;
    l -= 1;
    return l + (int32_t)u;
}

/* the value updated in place at each level, then combined below */
uint32_t levels32(uint32_t acc, uint8_t n)
{
    uint32_t mine = acc;
    mine <<= 1;
    mine += n;
    mine |= 0x80000000UL;
    if (n != 0)
        mine ^= levels32(mine >> 3, n - 1);
    return mine;
}

s24 ops24(s24 l, s24 x, u24 m, int16_t k)
{
    u24 u = m;
    l += x;
    l <<= 1;
    u |= (u24)l;
    l -= 12345;
    u &= 0xF0FFFFUL;
    u ^= m;
    l *= k;
    u >>= 1;
    l >>= 2;
    l += 1;
    l -= 1;
    return l + (s24)(u & 0x7FFFFF);
}

u24 levels24(u24 acc, uint8_t n)
{
    u24 mine = acc;
    mine <<= 1;
    mine += n;
    mine |= 0x800000UL;
    if (n != 0)
        mine ^= levels24(mine >> 3, n - 1);
    return mine & 0xFFFFFFUL;
}

volatile int32_t a1, a2, t1, t2;
volatile uint32_t a3, a4, t3, t4;

int main(void)
{
    a1 = ops32(100000L, -2345L, 0x12345678UL, 3);
    a2 = ops32(-7000000L, 7000010L, 0xFEDCBA98UL, -5);
    a3 = levels32(0x01234567UL, 7);
    a4 = levels32(1UL, 0);
    t1 = ops24(100000L, -2345L, 0x123456UL, 3);
    t2 = ops24(-70000L, 70010L, 0xFEDCBAUL, -5);
    t3 = levels24(0x012345UL, 7);
    t4 = levels24(1UL, 0);
    STOP();
}
