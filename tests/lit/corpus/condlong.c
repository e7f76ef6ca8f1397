/* A comparison of a run-time routine's result, its 0 or 1 stored to a
   long (both results, equal and not equal, of both signs).
RUN: %runc %s
RUN: %runc-O0 %s
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint32_t vc, vd;
uint32_t c, d;
int32_t s;
volatile int32_t r1, r2, r3;
volatile uint32_t r4;
/* RESULT: r1 r2 r3 r4 */

int main(void)
{
    vc = 10;
    vd = 50;
    c = vc;
    d = vd;
    s = -70;
    r1 = 5 == d / c;
    r2 = 4 == d / c;
    r3 = s / 7 != -10;
    r4 = d % c < s * -1;
    STOP();
}
