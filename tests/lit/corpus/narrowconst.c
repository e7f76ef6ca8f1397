/* Operations that the optimiser would do in the width of a byte operand
   widened to int, through an "|", "^" or "/" by a constant on the way: a
   constant with bits above the byte, or a negative divisor, makes a value
   that is no byte, so the operation stays in the wide type.  Once on values
   the optimiser knows, once on values read from volatile objects.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5 r6 r7 r8 r9
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t a, b;
volatile uint8_t va, vb;
volatile uint32_t r0, r3;
volatile int16_t r1, r2, r4, r5, r6, r7;
volatile uint32_t r8, r9;

int main(void)
{
    a = 128;
    b = 1;
    r0 = (uint32_t)(int16_t)((int16_t)((int16_t)-32768 | (int16_t)((int16_t)a & (int16_t)b)) ^
                             (int16_t)(uint16_t)((uint16_t)a - (uint16_t)b));
    r1 = (int16_t)((int16_t)((int16_t)-32768 | (int16_t)a) ^ (int16_t)b);
    r2 = (int16_t)((int16_t)((int16_t)a ^ (int16_t)0x0F00) | (int16_t)b);
    r3 = ((uint32_t)a | 0x10000UL) * (uint32_t)b;
    va = 200;
    vb = 3;
    a = va;
    b = vb;
    r4 = (int16_t)((int16_t)((int16_t)-32768 | (int16_t)a) ^ (int16_t)b);
    r5 = (int16_t)((int16_t)((int16_t)a ^ (int16_t)0x0F00) | (int16_t)b);
    r6 = (int16_t)((int16_t)((int16_t)a / (int16_t)-3) ^ (int16_t)b);
    r7 = (int16_t)((int16_t)((int16_t)a / (int16_t)-3) % (int16_t)7);
    r8 = ((uint32_t)a | 0x10000UL) * (uint32_t)b;
    r9 = ((uint32_t)a ^ 0xFF00UL) * (uint32_t)b;
    STOP();
}
