/* Word results of functions on the software stack widened to 32 bits:
   assigned, added to and subtracted from a 32-bit object.
XFAIL: *
Reason: in a reentrant function a word call result arrives in btemp
(wtemp0), and its widening to a long temporary ("->"(rword) of the call)
finds no registers for the call, so the statement is refused (712); the
same value stored first in a word variable and widened from there works.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: wide sum diff
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint32_t wide, sum = 100000, diff = 100000;
volatile uint8_t b = 5;

static uint16_t fw(uint16_t x)
{
    return x * 3 + 1;
}

int main(void)
{
    wide = fw(b);
    sum += fw(b);
    diff -= fw(b);
    STOP();
}
