/* 24-bit integers in functions on the software stack: parameters pushed
   beside narrower ones, autos in the frame, results returned in btemp,
   values kept in the frame while further calls run, recursion that keeps
   each level's value in its own frame, and the multiply, divide, modulus
   and shift routines called from a reentrant function.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: d1 d2 m1 m2 t1 k1 f1 q1 q2 r1 h1 h2 x1 x2 w1 w2 w3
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

s24 diff3(s24 a, int8_t b, s24 c)
{
    s24 t = a - b;
    return t - c;
}

s24 mul(s24 a, s24 b)
{
    return a * b;
}

/* n + (n - 3000) + (n - 6000) + ..., one level per step */
u24 tri(u24 n)
{
    if (n < 3000)
        return n;
    return n + tri(n - 3000);
}

/* the first call's result kept in the frame while the second call runs */
s24 keep(s24 a, s24 b)
{
    s24 x = diff3(a, 3, b);
    s24 y = mul(b, -3);
    return x - y;
}

/* 8! by a 24-bit multiply at each level */
u24 fact(uint8_t n)
{
    u24 rest;
    if (n < 2)
        return 1;
    rest = fact(n - 1);
    return rest * n;
}

s24 quot(s24 a, s24 b)
{
    return a / b;
}

s24 rem(s24 a, s24 b)
{
    return a % b;
}

u24 shl(u24 v, uint8_t k)
{
    return v << k;
}

s24 sar(s24 v, uint8_t k)
{
    return v >> k;
}

/* a value and a count passed down, the shifted value and the level's
   own byte combined on the way back */
u24 mix(u24 v, uint8_t depth)
{
    u24 local = (v >> 1) ^ 0x5A5A5AUL;
    if (depth != 0)
        local = mix(local, depth - 1) + depth;
    return local;
}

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
    t1 = tri(70000UL);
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
