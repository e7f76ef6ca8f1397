/* Call results of 64 bits and of floats in bigger expressions: added
   into and shifted in 64-bit objects, compared with one another, bytes
   shifted into a 64-bit value, float results compared and combined.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc-O0 --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: acc shifted cmps packed fcmp mixed scaled
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint64_t acc = 100, scaled = 100000;
volatile uint64_t shifted, packed;
volatile int64_t mixed;
volatile uint8_t cmps, fcmp;
volatile uint8_t a = 3, b = 5;

#include "../corpus/Inputs/callfuncs.h"

static uint64_t f64(uint64_t x)
{
    return x * 3 + 1;
}

static float half(float x)
{
    return x * 0.5f;
}

int main(void)
{
    acc += f64(a);
    acc -= f(b);
    acc <<= low2(b);
    shifted = f64(a) << low2(b) | f64(b);
    cmps = (f64(a) < f64(b)) | (f64(a) == f64(b)) << 1 | (f(a) > g(b)) << 2;
    packed = (uint64_t)f(a) << 56 | (uint64_t)g(b) << 40 | fw(a) << 8 | f(b);
    fcmp = 0;
    if (half(a) < half(b))
        fcmp = 1;
    if ((half(a) > half(b)) | (half(b) == half(a)))
        fcmp += 2;
    mixed = (int64_t)half(-1000000.0f * b) + (int64_t)f64(a) * 2;
    scaled *= f(a);
    scaled /= g(b);
    scaled %= fw(a);
    STOP();
}
