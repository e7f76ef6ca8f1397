/* A 16-bit product whose operand is the result of a 32-bit run-time
   routine (a remainder or quotient narrowed to 16 bits) with every
   function on the software stack: the routine may destroy every register
   the product's rule would have taken first, so the routine's result is
   kept in a temporary of the frame.  The values are set at run time.
RUN: %runc %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r0 r1 r2 r3
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t u8;
uint16_t u16;
uint32_t u32;
int16_t i16;
int16_t j16;
volatile uint16_t r0;
volatile uint16_t r1;
volatile uint16_t r2;
volatile uint16_t r3;

int main(void)
{
    u8 = 1;
    u16 = 26630U;
    u32 = 483088060UL;
    i16 = -1;
    j16 = 12899;
    r0 = (uint16_t)(3 * ((uint32_t)u16 % u32));
    r1 = (uint16_t)((47775UL % u32) * 3);
    r2 = (uint16_t)((uint32_t)j16 * ((uint32_t)i16 % u32));
    r3 = (uint16_t)(((uint32_t)j16 / (u32 | 1)) * ((uint32_t)u16 >> 13) + u8);
    STOP();
}
