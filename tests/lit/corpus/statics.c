/* Static locals keep their values between calls; an initialised static
   starts from its initial value.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t r[5];

static uint16_t counter(void)
{
    static uint16_t n = 100;
    n += 5;
    return n;
}

static uint8_t toggler(void)
{
    static uint8_t state;
    state ^= 1;
    return state;
}

int main(void)
{
    r[0] = counter();
    r[1] = counter();
    r[2] = toggler();
    r[3] = toggler();
    r[4] = counter() + toggler();
    STOP();
}
