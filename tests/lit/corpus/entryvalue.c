/* Parameters that arrive in W: a function that sets its parameter before
   reading it needs no copy of the value it arrived with, one that reads
   it on some path (after a branch, in a loop, in the value that sets it)
   does.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t g = 7, h;
volatile uint8_t r0, r1, r2, r3, r4, r5;

uint8_t fresh(uint8_t c)
{
    c = g + 1;
    h = c;
    return c;
}

uint8_t branch(uint8_t c)
{
    if (g > 3)
        c = 2;
    return c + 1;
}

uint8_t loop(uint8_t c)
{
    while (c < 10)
        c += 3;
    return c;
}

uint8_t selfset(uint8_t c)
{
    c = c * 2 + g;
    return c;
}

uint8_t later(uint8_t c)
{
    h = g;
    c = h + 5;
    return c;
}

uint8_t twice(uint8_t c)
{
    uint8_t k = c;
    c = 1;
    return k + c;
}

int main(void)
{
    r0 = fresh(3);
    r1 = branch(9);
    g = 1;
    r2 = branch(9);
    r3 = loop(1);
    r4 = selfset(4) + later(200);
    r5 = twice(40);
    STOP();
}
