/* A negated value divided by a constant.  (-x)/c equals x/(-c) for a
   signed division only: an unsigned negation wraps round, and -c of an
   unsigned constant is no value of the type, so the division must keep
   its own operands (a multiply by an all-ones constant becomes such a
   negation).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t int8_0;
uint16_t u, u16;
int16_t s16;
uint32_t u32;
volatile int8_t r0, r1;
volatile uint16_t r2;
volatile int16_t r3;
volatile uint32_t r4;
volatile int32_t r5;

int main(void)
{
    int8_0 = -1;
    u = 1;
    u16 = 1000;
    s16 = 1000;
    u32 = 100000L;
    /* the divisor a propagated constant, then a folded one */
    r0 = (int8_t)(uint16_t)(~(uint16_t)((uint16_t)((uint16_t)int8_0 * (uint16_t)-1) / u));
    r1 = (int8_t)(uint16_t)(~(uint16_t)((uint16_t)((uint16_t)int8_0 * (uint16_t)-1) /
                            ((uint16_t)1 | 1)));
    r2 = (uint16_t)(u16 * 0xFFFFu) / 3u;
    r3 = -s16 / 7;
    r4 = (0 - u32) / 5ul;
    r5 = -(int32_t)u32 / -3L;
    STOP();
}
