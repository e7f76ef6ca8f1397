/* 32-bit floats in functions on the software stack: passed, returned and
   kept in each recursion level's frame while the next level runs, beside
   integer parameters converted to float.
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RESULT: r1:f32 r2:f32 r3:f32 r4:f32 r5:f32
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#include "../corpus/Inputs/fhalf.h"

/* x to the power n by squaring, one level per bit of n */
float power(float x, uint8_t n)
{
    float h;
    if (n == 0)
        return 1.0f;
    h = power(x * x, n / 2);
    return (n & 1) ? h * x : h;
}

/* the sum 1/1 + 1/2 + ... + 1/n, each level's term kept in its frame */
float harmonic(int16_t n)
{
    float term;
    if (n == 0)
        return 0.0f;
    term = 1.0f / n;
    return harmonic(n - 1) + term;
}

/* a value and a result of a call both kept across the next call */
float blend(float a, float b, uint8_t depth)
{
    float m = (a + b) * 0.5f;
    if (depth == 0)
        return m;
    return blend(a, m, depth - 1) - blend(m, b, depth - 1) + m;
}

volatile float r1, r2, r3, r4, r5;

int main(void)
{
    r1 = half(1000.0f, 5);
    r2 = power(1.5f, 13);
    r3 = harmonic(20);
    r4 = blend(-3.25f, 7.5f, 3);
    r5 = power(-0.75f, 7) + half(3.0e10f, 20);
    STOP();
}
