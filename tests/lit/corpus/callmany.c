/* A function with many parameters of mixed widths and signs, called with
   constants, globals and expressions.
RUN: %runc %s
RESULT: r s
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int16_t r[3];
volatile uint8_t s;
uint8_t g8;
int16_t g16;

static int16_t weigh(uint8_t a, int8_t b, uint16_t c, int16_t d, uint8_t e)
{
    return (int16_t)a - b + (int16_t)(c / 4) - d * e;
}

static uint8_t pick(uint8_t which, uint8_t x, uint8_t y, uint8_t z)
{
    if (which == 0)
        return x;
    if (which == 1)
        return y;
    return z;
}

int main(void)
{
    g8 = 17;
    g16 = -300;
    r[0] = weigh(1, 2, 3, 4, 5);
    r[1] = weigh(g8, -g8, 40000, g16, 2);
    r[2] = weigh(pick(2, 1, 2, 3), (int8_t)g16, (uint16_t)g16, r[0], g8);
    s = pick(1, 10, 20, 30) + pick(0, 1, 2, 3) + pick(9, 0, 0, 100);
    STOP();
}
