/* Functions with one and two parameters and a return value, 8 and 16 bits.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2 r3 r4
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t r1;
volatile uint16_t r2;
volatile int16_t r3;
volatile uint8_t r4;

static uint8_t twice(uint8_t v)
{
    return v + v;
}

static uint16_t add16(uint16_t a, uint16_t b)
{
    return a + b;
}

static int16_t diff(int16_t a, int8_t b)
{
    return a - b;
}

static void set4(uint8_t v)
{
    r4 = v ^ 0x55;
}

int main(void)
{
    r1 = twice(21);
    r2 = add16(40000, 1234);
    r3 = diff(-100, -28);
    set4(r1);
    STOP();
}
