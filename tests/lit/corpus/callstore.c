/* 32-bit multiply, divide and modulus inside bigger expressions, where the
   optimiser knows the operands: the store of an argument of the run-time
   routine ends in a compound assignment of nothing (n &= -1, n ^= 0,
   n += 0), which it reduces to a bare read of the parameter.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5 r6 r7
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t u8, ff8;
int8_t m1;
uint16_t u16;
int16_t z16;
int32_t s32, one32;
uint32_t u32, ones32, z32, k32;
volatile uint8_t r0, r2, r4;
volatile uint32_t r1, r6;
volatile int8_t r3;
volatile int32_t r5;
volatile int16_t r7;

int main(void)
{
    u8 = 219;
    ff8 = 255;
    m1 = -1;
    u16 = 32768U;
    z16 = 0;
    s32 = 1312707286L;
    one32 = 1;
    u32 = 1219634299UL;
    ones32 = 4294967295UL;
    z32 = 0;
    k32 = 3530991353UL;
    r0 = (uint8_t)((ones32 & (uint32_t)((uint16_t)s32 <= 1)) % (uint32_t)(~(u8 | ones32) | 1));
    r1 = ((uint32_t)(one32 | one32) + (uint32_t)(1U != (uint16_t)one32)) /
         ((uint32_t)(-(ff8 ^ (uint32_t)-715641741L)) | 1);
    r2 = (uint8_t)((((uint32_t)(int8_t)z16 & (uint32_t)u16) - (k32 + z32)) %
                   ((35373U % (((uint32_t)u16 % ((uint32_t)m1 | 1)) | 1)) | 1));
    r3 = (int8_t)((int32_t)(~(uint32_t)z16 ^ ~(uint32_t)m1) / (int32_t)((ff8 & 0x7F) + 1));
    r4 = (uint8_t)(((z32 + z16) ^ (z16 & 0)) % ((uint32_t)(m1 - (uint32_t)z16) | (uint32_t)m1 * 2934119888UL | 1));
    r5 = ((int32_t)((int32_t)u8 % (((int32_t)u8 & 0x7F) + 1)) ^ ((int32_t)u8 >> 10)) % -1L;
    r6 = (uint8_t)(((u32 ^ (uint32_t)12) | (uint32_t)((uint16_t)s32 == (uint16_t)u32)) / (ones32 | 1));
    r7 = (int16_t)((uint32_t)(z32 + (uint32_t)111) * (uint32_t)one32);
    STOP();
}
