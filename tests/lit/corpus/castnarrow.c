/* Casts of integer constants one after another: each cast narrows or
   extends the value the previous one gave, so (uint32_t)(int16_t)C keeps
   only the low 16 bits of C, sign-extended.
RUN: %runc %s
RESULT: r1 r2 r3 r4 r5 r6
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint32_t r1, r2, r3;
volatile int32_t r4;
volatile uint16_t r5;
volatile int16_t r6;

int main(void)
{
    r1 = (uint32_t)(int16_t)3097762914UL;
    r2 = (uint32_t)(uint16_t)3097762914UL;
    r3 = (uint32_t)(int8_t)(uint16_t)0x1280u;
    r4 = (int32_t)(uint8_t)(int16_t)-2;
    r5 = (uint16_t)(int8_t)0x7F80u;
    r6 = (int16_t)(int32_t)(uint16_t)0x8001u;
    STOP();
}
