/* Shifts by counts wider than the operand's own type, done in the wider
   type the operand is converted to: the result is the wide shift's, never
   the operand unshifted.
RUN: %runc %s
RESULT: r1 r2 r3 r4 r5 r6
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t s8;
uint8_t u8;
uint16_t u16;
int16_t s16;
volatile uint32_t r1, r2, r3;
volatile uint16_t r4;
volatile int16_t r5;
volatile uint8_t r6;

int main(void)
{
    s8 = -1;
    u8 = 1;
    u16 = 353;
    s16 = -1;
    r1 = (uint32_t)u8 >> 30;
    r2 = (uint32_t)u16 >> 18;
    r3 = (uint32_t)s8 >> 25;
    r4 = (uint16_t)((uint32_t)u16 << 20);
    r5 = (int16_t)((uint32_t)s16 << 21);
    r6 = (uint8_t)((uint32_t)s8 >> 25);
    STOP();
}
