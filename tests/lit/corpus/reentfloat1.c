/* A recursive float function that is the program's only call.
Its float routines then run on the software stack too: their 32-bit
intermediates (((zv_u32)1 << frac) - 1 in the rounding routine) must stay
in btemp or the frame, and the program's only data lying right behind
btemp shows any write to a low absolute address.
RUN: %runc --driver-option=--stack=reentrant %s
RESULT: r1:f24
*/
#include <stdint.h>
#include "Inputs/stop.h"
#include "Inputs/fhalf.h"

volatile float r1;

int main(void)
{
    r1 = half(1000.0f, 5);
    STOP();
}
