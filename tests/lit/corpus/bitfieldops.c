/* Bit fields in the remaining forms: a field assigned a value computed
   from itself through FSR0, and fields that do not fit in the rest of
   their byte (a field never straddles a byte boundary: each starts the
   next byte).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: out
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct flags {
    unsigned a : 3;
    unsigned e : 7;
    unsigned t : 6;
};

volatile struct flags g;
volatile uint16_t out[3];

int main(void)
{
    g.a = 5;
    g.e = 100;
    g.t = 31;
    g.t = g.t - 40;
    out[0] = g.e;
    out[1] = g.t;
    out[2] = g.a;
    STOP();
}
