/* A hybrid program with 32-bit values: the recursive function is
   reentrant (its frame on the software stack) and calls a function with
   a compiled frame, passing and taking back 32-bit values by name.
RUN: %runc --driver-option=--stack=hybrid %s
RUN: %runc-O0 --driver-option=--stack=hybrid %s
RESULT: r1 r2
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifndef __ZV8
#define __reentrant
#endif

uint32_t addup(uint32_t a, uint32_t b)
{
    return a + b;
}

__reentrant uint32_t tri(uint32_t n)
{
    uint32_t s;
    if (n == 0)
        return 0;
    s = tri(n - 1);
    return addup(s, n);
}

volatile uint32_t r1, r2;

int main(void)
{
    r1 = tri(15);
    r2 = addup(70000UL, 5UL);
    STOP();
}
