/* 64-bit integers in functions on the software stack: parameters pushed
   beside narrower ones, autos in the frame, results returned in btemp,
   values kept in the frame while further calls run, recursion that keeps
   each level's value in its own frame, and the multiply, divide, modulus
   and shift routines called from a reentrant function.
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RESULT: d1 d2 m1 m2 t1 k1 f1 q1 q2 r1 h1 h2 x1 x2 w1
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

int64_t diff3(int64_t a, int8_t b, int64_t c)
{
    int64_t t = a - b;
    return t - c;
}

int64_t mul(int64_t a, int64_t b)
{
    return a * b;
}

/* n + (n - d) + (n - 2d) + ..., one level per step */
uint64_t tri(uint64_t n, uint64_t d)
{
    if (n < d)
        return n;
    return n + tri(n - d, d);
}

/* the first call's result kept in the frame while the second call runs */
int64_t keep(int64_t a, int64_t b)
{
    int64_t x = diff3(a, 3, b);
    int64_t y = mul(b, -3);
    return x - y;
}

/* 20! by a 64-bit multiply at each level */
uint64_t fact(uint8_t n)
{
    uint64_t rest;
    if (n < 2)
        return 1;
    rest = fact(n - 1);
    return rest * n;
}

int64_t quot(int64_t a, int64_t b)
{
    return a / b;
}

int64_t rem(int64_t a, int64_t b)
{
    return a % b;
}

uint64_t shl(uint64_t v, uint8_t k)
{
    return v << k;
}

int64_t sar(int64_t v, uint8_t k)
{
    return v >> k;
}

/* a value passed down, the shifted value and the level's own byte
   combined on the way back */
uint64_t mix(uint64_t v, uint8_t depth)
{
    uint64_t local = (v >> 3) ^ 0x5A5A5A5A5A5A5A5AULL;
    if (depth != 0)
        local = mix(local, depth - 1) + depth;
    return local;
}

/* narrower values widened to 64 bits as they are passed and returned */
int64_t widen(int16_t w, uint32_t u)
{
    return (int64_t)w * u;
}

volatile int64_t d1, d2, m1, m2, k1, q1, q2, r1, h2, w1;
volatile uint64_t t1, f1, h1, x1, x2;

int main(void)
{
    d1 = diff3(100000000000LL, -5, 70000LL);
    d2 = diff3(-8000000000000LL, 100, -12345LL);
    m1 = mul(-1234567LL, 5678901LL);
    m2 = mul(4000000000LL, 2000000000LL);
    t1 = tri(0x123456789ULL, 0x10000000ULL);
    k1 = keep(500000000000LL, -7000000000LL);
    f1 = fact(20);
    q1 = quot(-1000000000000LL, 7);
    q2 = quot(9223372036854775807LL, -65536);
    r1 = rem(-1000000000000LL, 7);
    h1 = shl(0x1234ULL, 41);
    h2 = sar(-0x123456789ABCLL, 13);
    x1 = mix(0xFEDCBA9876543210ULL, 6);
    x2 = mix(0x100ULL, 0);
    w1 = widen(-1234, 4000000000UL);
    STOP();
}
