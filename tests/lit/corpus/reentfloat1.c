/* A recursive float function that is the program's only call.
XFAIL: *
Reason: the result comes out wrong (-16 for 31.25) when this call is the
only one; the same function called with other calls around it is right
(reentfloat.c), and the code of half and of the float multiply routines
is the same in both programs; the cause is not yet found.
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
