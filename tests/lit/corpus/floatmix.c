/* Floats of both sizes in one program (--double=32): a double narrowed
   to a 24-bit float (rounded to nearest), a float widened to a double,
   and a sum of the two computed as a double.
RUN: %runc --driver-option=--double=32 %s
RESULT: nf:f24 wd:f32 mix:f32
*/
#include "Inputs/stop.h"

double d;
float f;
volatile float nf;
volatile double wd, mix;

int main(void)
{
    d = 1.0 / 3.0;
    f = -2.75;
    nf = d;
    wd = f;
    mix = f + d;
    STOP();
}
