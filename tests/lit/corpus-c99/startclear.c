/* Objects the start of main assigns before any branch need no clearing
   by the start-up code, unless something reads them first: the value
   assigned reads the object itself, a function called in an expression
   reads it, an argument reads it, or a function called at the start reads
   and assigns it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r out
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r;
volatile uint16_t out[5];
uint16_t y, z, w, self, arg, plain;

static uint16_t get(void) { return y; }
static void bump(void) { z = (uint16_t)(z + 3); }
static void take(uint16_t v) { out[4] = v; }

int main(void)
{
    r = get();
    y = 5;
    bump();
    self = (uint16_t)(self + 7);
    take(arg);
    arg = 9;
    plain = 11;
    w = (uint16_t)(r + z + plain);
    out[0] = y;
    out[1] = z;
    out[2] = self;
    out[3] = (uint16_t)(w + arg);
    STOP();
}
