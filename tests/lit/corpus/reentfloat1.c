/* A recursive float function that is the program's only call.
XFAIL: *
Reason: in the reentrant float rounding routine the 32-bit intermediate
of ((zv_u32)1 << frac) - 1 is written to an operand with no symbol,
"(0+0+0)", that is, absolute addresses 0-3; when btemp is placed at 1 (a
program with no other data below it) this overwrites btemp+0..2, which
hold the mantissa, and the product comes out as -16.  Other programs pass
only because their own globals, not btemp, sit at addresses 1-3.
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
