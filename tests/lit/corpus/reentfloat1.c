/* A recursive float function that is the program's only call.
XFAIL: *
Reason: the result comes out wrong (-16 for 31.25) when this call is the
only one; the same function called with other calls around it is right
(reentfloat.c).  The fault lies in the float multiply routines compiled
reentrant and is not yet found.
RUN: %runc --driver-option=--stack=reentrant %s
RESULT: r1:f24
*/
#include <stdint.h>
#include "Inputs/stop.h"

float half(float x, uint8_t k)
{
    float h;
    if (k == 0)
        return x;
    h = x * 0.5f;
    return half(h, k - 1);
}

volatile float r1;

int main(void)
{
    r1 = half(1000.0f, 5);
    STOP();
}
