/* Word results of functions on the software stack widened to 24 and 32
   bits: assigned, added to and subtracted from a wider object.  The result
   arrives in btemp, which the call needs free, so the temporary it is
   widened into may share its bytes.  The 24-bit values are compared
   through 32-bit copies (the host has no 24-bit type; no value here needs
   more than 24 bits).
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: wide sum diff swide tri stri
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifdef __ZV8
typedef __uint24 u24_t;
typedef __int24 s24_t;
#else
typedef uint32_t u24_t;
typedef int32_t s24_t;
#endif

volatile uint32_t wide, sum = 100000, diff = 100000;
volatile int32_t swide;
volatile uint32_t tri;
volatile int32_t stri;
volatile u24_t t24 = 70000;
volatile s24_t s24 = -70000;
volatile uint8_t b = 5;

static uint16_t fw(uint16_t x)
{
    return x * 3 + 1;
}

static int16_t fsw(int16_t x)
{
    return x * 3;
}

int main(void)
{
    wide = fw(b);
    sum += fw(b);
    diff -= fw(b);
    swide = fsw(-b);
    swide -= fsw(b * 1000);
    t24 += fw(b);
    s24 -= fsw(-b);
    tri = t24;
    t24 = fw(b);
    tri += t24;
    s24 += fsw(b * 1000);
    stri = s24;
    STOP();
}
