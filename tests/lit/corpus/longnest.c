/* 32-bit divisions and remainders, calls of the run-time routines, nested
   in the operands of one another: each inner result is saved before the
   next call of a routine that shares the parameter area.  From random
   programs of the differential test.
RUN: %runc %s
RESULT: q s
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint32_t a = 1, b = 1, c = 0x83758A98UL, d = 1, e = 1000000UL;
volatile int32_t f = -18430, g = 7;
volatile uint32_t q[4];
volatile int32_t s[2];

int main(void)
{
    uint32_t A = a, B = b, C = c, D = d, E = e;
    int32_t F = f, G = g;
    q[0] = (A / B) / ((C / D) | 1);
    q[1] = (E / (B + 1)) / (E / 1000);
    q[2] = (C % (E + 7)) % ((E / 3) | 1);
    q[3] = (E * 3 / (A + 1)) & ((C / (D + 2)) / (E | 1));
    s[0] = F % (0 - ((F / G) & 0x7F) - 1);
    s[1] = (F / G) % (G - (F % G));
    STOP();
}
