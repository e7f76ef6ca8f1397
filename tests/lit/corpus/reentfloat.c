/* 24-bit floats in frames on the software stack: passed, returned and
   kept across recursion levels, and the float routines called from a
   reentrant function.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r1:f24 r2:f24 r3:f24 r4:f24 r5:f24 r6:f24
*/
#include <stdint.h>
#include "Inputs/stop.h"
#include "Inputs/fhalf.h"

float pass(float x)
{
    return x;
}

float mul(float x, float y)
{
    return x * y;
}

float add(float x, float y)
{
    return x + y;
}

/* the argument handed down unchanged through the levels */
float down(float x, uint8_t k)
{
    if (k == 0)
        return x;
    return down(x, k - 1);
}

volatile float r1, r2, r3, r4, r5, r6;
volatile float g1 = 3.0f, g2 = 0.5f, g3 = 1000.0f;

int main(void)
{
    r1 = pass(1000.0f);
    r2 = mul(g1, g2);
    r3 = add(g1, g2);
    r4 = down(g1, 3);
    r5 = half(g3, 5);
    r6 = half(1000.0f, 2);
    STOP();
}
