/* Word results of functions on the software stack widened to 32 bits:
   assigned, added to and subtracted from a 32-bit object.  The result
   arrives in btemp, which the call needs free, so the long temporary it is
   widened into may share its bytes.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: wide sum diff swide
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint32_t wide, sum = 100000, diff = 100000;
volatile int32_t swide;
volatile uint8_t b = 5;

static uint16_t fw(uint16_t x)
{
    return x * 3 + 1;
}

static int16_t fsw(int16_t x)
{
    return x * 3;
}

int main(void)
{
    wide = fw(b);
    sum += fw(b);
    diff -= fw(b);
    swide = fsw(-b);
    swide -= fsw(b * 1000);
    STOP();
}
