/* 32-bit floats (IEEE singles): constants,
   + - * /, the compound assignments, negation and the comparisons.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: sum:f32 diff:f32 prod:f32 quot:f32 acc:f32 neg:f32 order
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

float x, y;
double z;
volatile float sum, diff, prod, quot, acc, neg;
volatile uint8_t order;

int main(void)
{
    x = 3.25;
    y = -0.625;
    z = 1000.5;
    sum = x + y;
    diff = x - y;
    prod = x * y;
    quot = z / x;
    acc = 1.0;
    acc += x;
    acc *= y;
    acc -= 2.0;
    acc /= 0.5;
    neg = -x;
    order = 0;
    if (x > y) order |= 1;
    if (x < y) order |= 2;
    if (x >= 3.25) order |= 4;
    if (y <= -1.0) order |= 8;
    if (x == 3.25) order |= 16;
    if (x != y) order |= 32;
    if (y) order |= 64;
    if (-y > 0.5 && -y < 0.75) order |= 128;
    STOP();
}
