/* A difference of unsigned values of 24, 32 and 64 bits converted to the
   signed type of the same size and masked or shifted: the conversion
   changes no byte of the computed value.  The host has no 24-bit type and
   computes in 32 bits; the mask keeps only bits both agree on.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#include "../corpus/Inputs/int24.h"

volatile uint32_t va, vb;
uint32_t a, b;
uint64_t c, d;
u24 e, f;
volatile int32_t r0, r1, r4;
volatile int64_t r2, r5;
volatile int32_t r3;

int main(void)
{
    va = 1000;
    vb = 3000;
    a = va;
    b = vb;
    c = va;
    d = (uint64_t)vb << 20;
    e = (u24)va;
    f = (u24)vb;
    r0 = (int32_t)(a - b) & 16897;
    r1 = (int32_t)(a - b) | 16897;
    r2 = (int64_t)(c - d) & 0x7FFF0000FFFFLL;
    r3 = (int32_t)(((s24)(e - f) >> 3) & 0x1FFF);
    r4 = (int32_t)(a - b) >> 3;
    r5 = (int64_t)(c - d) >> 9;
    STOP();
}
