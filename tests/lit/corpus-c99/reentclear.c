/* Functions on the software stack with more cleared objects than the
   access bank holds beside btemp: the objects that do not fit go to the
   banks, never into the space that measures the software stack.
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RESULT: sums
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint32_t a0, a1, a2, a3, a4, a5, a6, a7, a8, a9;
volatile uint32_t b0, b1, b2, b3, b4, b5, b6, b7, b8, b9;
volatile uint32_t c0, c1, c2, c3, c4, c5, c6, c7, c8, c9;
volatile uint32_t sums[3];

static uint32_t add3(uint32_t x, uint32_t y, uint32_t z) { return x + y * 3 + z * 5; }

int main(void)
{
    for (uint8_t i = 0; i < 3; i++) {
        a0 += add3(a9, b0, c1);
        a1 += add3(a0, b1, c2);
        a2 += add3(a1, b2, c3);
        a3 += add3(a2, b3, c4) + 1;
        a4 += a3 + b4 + c5;
        a5 += a4 + b5 + c6;
        a6 += a5 + b6 + c7;
        a7 += a6 + b7 + c8;
        a8 += a7 + b8 + c9;
        a9 += a8 + b9 + c0 + 7;
        b0 += a9;
        b1 += b0 + 1;
        b2 += b1;
        b3 += b2;
        b4 += b3;
        b5 += b4;
        b6 += b5;
        b7 += b6;
        b8 += b7;
        b9 += b8;
        c0 += b9 + 2;
        c1 += c0;
        c2 += c1;
        c3 += c2;
        c4 += c3;
        c5 += c4;
        c6 += c5;
        c7 += c6;
        c8 += c7;
        c9 += c8;
    }
    sums[0] = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9;
    sums[1] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9;
    sums[2] = c0 + c1 + c2 + c3 + c4 + c5 + c6 + c7 + c8 + c9;
    STOP();
}
