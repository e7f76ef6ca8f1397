/* The all-ones value of a narrower type minus a value of that type widened
   (65535 - (uint32_t)x) is the complement of x widened, when x is unsigned.
   A signed x (a comparison's int among them) widens with its sign, so the
   difference stays a subtraction.  Once on values the optimiser knows,
   once on values read from volatile objects.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5 r6 r7
*/
#include <stdint.h>
#include "Inputs/stop.h"

int16_t sk, s;
uint16_t uk, u;
volatile int16_t vs;
volatile uint16_t vu;
volatile int32_t r0, r4;
volatile uint32_t r1, r2, r3, r5, r6, r7;

int main(void)
{
    sk = 30657;
    uk = 0;
    r0 = (int32_t)(uint32_t)((uint32_t)65535U - (uint32_t)((uint16_t)((uint16_t)1 + (uint16_t)sk) == uk));
    r1 = (uint32_t)65535U - (uint32_t)(int16_t)-1;
    r2 = (uint32_t)65535U - (uint32_t)sk;
    r3 = (uint32_t)65535U - (uint32_t)uk;
    vs = -2;
    vu = 40000U;
    s = vs;
    u = vu;
    r4 = (int32_t)(uint32_t)((uint32_t)65535U - (uint32_t)((uint16_t)((uint16_t)1 + (uint16_t)s) == u));
    r5 = (uint32_t)65535U - (uint32_t)s;
    r6 = (uint32_t)65535U - (uint32_t)u;
    r7 = (uint32_t)255U - (uint32_t)(uint8_t)u;
    STOP();
}
