/* 64-bit integers in functions on the software stack (Inputs/reentops.h
   of the C90 corpus), and narrower values widened to 64 bits as they are
   passed and returned.
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RESULT: d1 d2 m1 m2 t1 k1 f1 q1 q2 r1 h1 h2 x1 x2 w1
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

typedef int64_t ws;
typedef uint64_t wu;
#define WMASK 0x5A5A5A5A5A5A5A5AULL
#include "../corpus/Inputs/reentops.h"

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
