/* 32-bit floats and 64-bit integers converted both ways, signed and
   unsigned: values beyond 32 bits, negative ones, fractions, call results
   and initialised 64-bit data.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: sf:f32 uf:f32 cf:f32 nf:f32
RESULT: sl ul nl fl cl big small frac
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile float sf, uf, cf, nf;
volatile int64_t sl, nl, cl, small, frac;
volatile uint64_t ul, fl, big;

volatile int64_t s64 = -12345678901LL;
volatile uint64_t u64 = 18000000000000000000ULL;
volatile float pos = 3.0e12f;
volatile float neg = -4.5e15f;
volatile float half = -0.75f;
volatile float top = 1.8e19f;

static float scaled(float x)
{
    return x * 1024.0f;
}

static int64_t wide(int64_t x)
{
    return x * 3;
}

int main(void)
{
    sf = s64;
    uf = u64;
    cf = wide(s64);
    nf = -s64;
    sl = pos;
    ul = pos;
    nl = neg;
    fl = top;
    cl = (int64_t)scaled(neg) + 1;
    big = (uint64_t)scaled(pos) >> 8;
    small = (int64_t)scaled(-1.5f);
    frac = half;
    STOP();
}
