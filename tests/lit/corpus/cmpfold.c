/* A sum of a signed byte widened to unsigned long and a long, compared as
   a long with another long, all values known to the optimiser:
   (long)((unsigned long)m + z) < a with m = -1, z = 0 is -1 < a.
XFAIL: *
Reason: the known values fold the sum to the constant 4294967295 of type
unsigned long instead of -1 of type long, and the comparison of the two
constants is then folded as an unsigned one.  With the values read from
volatile objects the program runs right.
RUN: %runc %s
RESULT: r0
*/
#include <stdint.h>
#include "Inputs/stop.h"

int32_t a, z;
int8_t m;
volatile int8_t r0;

int main(void)
{
    m = -1;
    a = 991899142L;
    z = 0;
    r0 = (int8_t)((int32_t)((uint32_t)m + (uint32_t)z) < a);
    STOP();
}
