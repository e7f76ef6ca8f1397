/* Floats converted to _Bool (any value but zero is true, a zero of
   either sign false) and float comparisons used as values.
RUN: %runc %s
RESULT: b1 b2 b3 b4 lt ge
*/
#include <stdbool.h>
#include "../corpus/Inputs/stop.h"

volatile float f = 0.25, z = 0.0;
volatile bool b1, b2, b3, b4;
volatile unsigned char lt, ge;

int main(void)
{
    b1 = f;
    b2 = z;
    b3 = (bool)(f - 0.25f);
    b4 = -z;
    lt = f < z;
    ge = f >= z;
    STOP();
}
