/* 32-bit parameters, autos and results of functions on the
   software stack: pushed arguments, frame loads and stores through
   PLUSW1, results returned in btemp, and recursion that keeps each
   level's values in its own frame.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: s1 s2 u1 u2 u3
*/
#include <stdint.h>
#include "Inputs/stop.h"

int32_t sum3(int32_t a, int32_t b, int32_t c)
{
    int32_t t = a - b;
    return t + c;
}

/* 1 + 2 + ... + n, one level per step */
uint32_t tri(uint32_t n)
{
    if (n == 0)
        return 0;
    return n + tri(n - 1);
}

/* the argument passed down and back unchanged through the levels */
uint32_t keep(uint32_t v, uint8_t depth)
{
    uint32_t local = v ^ 0x5A5A5A5AUL;
    if (depth != 0)
        local = keep(local, depth - 1);
    return local ^ 0x5A5A5A5AUL;
}

volatile int32_t s1, s2;
volatile uint32_t u1, u2, u3;

int main(void)
{
    s1 = sum3(100000L, -5L, 70000L);
    s2 = sum3(-2147483647L, 1L, -1L);
    u1 = tri(20);
    u2 = tri(12UL) - 70000UL;
    u3 = keep(0x12345678UL, 6);
    STOP();
}
