/* Expressions whose operands the optimiser knows to be constants, zero
   among them: a sum, or, xor or difference of a known zero and another
   value leaves a compound assignment of nothing to the result (r += 0),
   which the optimiser reduces to a bare read of the destination.
RUN: %runc %s
RESULT: r0 r1 r2 r3 r4 r5 r6 r7
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t s8;
uint8_t u8;
int16_t s16;
uint16_t u16, z16;
int32_t s32;
uint32_t z32;
volatile uint32_t r0, r1;
volatile uint16_t r2, r3, r4;
volatile int16_t r5;
volatile int32_t r6;
volatile uint16_t r7;

int main(void)
{
    s8 = -1;
    u8 = 5;
    s16 = -32768;
    u16 = 1000;
    z16 = 0;
    s32 = 109289145L;
    z32 = 0;
    r0 = (uint32_t)s16 + z32;
    r1 = z32 | (uint32_t)s8;
    r2 = z16 | u8;
    r3 = (uint16_t)(u16 ^ (uint16_t)(z16 << 4));
    r4 = (uint16_t)((uint16_t)u8 + (uint16_t)z32);
    r5 = (int16_t)(uint16_t)((uint16_t)s16 - (uint16_t)((uint16_t)z32 << 0));
    r6 = (int32_t)((uint32_t)(z32 + (uint32_t)s32) | z32);
    r7 = (uint16_t)((uint16_t)z16 * u16) + (uint16_t)(z16 - (uint16_t)s8);
    STOP();
}
