/* A small floating-point kernel in the default 24-bit format: a square
   root by Newton's method (divide, add, multiply by a constant) in a
   fixed number of steps, comparisons of the root, a polynomial by
   Horner's rule, and the integer part of the result.
RUN: %runc %s
RESULT: root:f24 poly:f24 order whole
*/
#include <stdint.h>
#include "Inputs/stop.h"

float a;
volatile float root, poly;
volatile uint8_t order;
volatile int16_t whole;

int main(void)
{
    float r;
    uint8_t steps;
    a = 2.0;
    r = a;
    for (steps = 0; steps < 6; steps++)
        r = (r + a / r) * 0.5;
    root = r;
    order = (r > 1.414) | (r < 1.415) << 1 | (r * r >= 1.99) << 2 | (r == a) << 3;
    poly = ((r * 3.0 - 2.0) * r + 0.25) * r - 7.5;
    whole = (int16_t)(poly * -100.0);
    STOP();
}
