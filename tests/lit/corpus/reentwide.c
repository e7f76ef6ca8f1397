/* 32-bit parameters, autos and results of functions on the
   software stack: pushed arguments, frame loads and stores through
   PLUSW1, results returned in btemp, recursion that keeps each level's
   values in its own frame, results of calls kept across further calls,
   and the multiply and divide routines called from a reentrant function.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: s1 s2 u1 u2 u3 f1 q1 q2 b1 w1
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

/* 10! by a 32-bit multiply at each level, the rest kept in the frame */
uint32_t fact(uint8_t n)
{
    uint32_t rest;
    if (n < 2)
        return 1;
    rest = fact(n - 1);
    return rest * n;
}

int32_t quot(int32_t a, int32_t b)
{
    return a / b;
}

/* the first call's result kept in the frame while the second call runs */
int32_t fib(int16_t n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}

int16_t fibw(int16_t n)
{
    if (n < 2)
        return n;
    return fibw(n - 1) + fibw(n - 2);
}

volatile int32_t s1, s2, q1, q2, b1;
volatile int16_t w1;
volatile uint32_t f1;
volatile uint32_t u1, u2, u3;

int main(void)
{
    s1 = sum3(100000L, -5L, 70000L);
    s2 = sum3(-2147483647L, 1L, -1L);
    u1 = tri(20);
    u2 = tri(12UL) - 70000UL;
    u3 = keep(0x12345678UL, 6);
    f1 = fact(10);
    q1 = quot(-1000000L, 7L);
    q2 = quot(2147483647L, -65536L);
    b1 = fib(11);
    w1 = fibw(10);
    STOP();
}
