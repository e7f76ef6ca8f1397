/* Nested calls: arguments that are calls, a call chain three deep, and
   results used in further expressions.
RUN: %runc %s
RESULT: a b c d
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t a, b, c;
volatile uint8_t d;

static uint8_t inc(uint8_t v)
{
    return v + 1;
}

static uint16_t mix(uint8_t x, uint16_t y, uint8_t z)
{
    return (uint16_t)(x * 3) + y - z;
}

static uint16_t deep3(uint8_t v)
{
    return mix(v, 1000, 1);
}

static uint16_t deep2(uint8_t v)
{
    return deep3(inc(v)) + 2;
}

static uint16_t deep1(uint8_t v)
{
    return deep2(v) * 2;
}

int main(void)
{
    a = mix(inc(4), mix(1, 2, 3), inc(inc(0)));
    b = deep1(10);
    c = mix(inc(1), deep3(2), 7) + mix(2, 3, 4);
    d = inc(inc(inc(250)));
    STOP();
}
