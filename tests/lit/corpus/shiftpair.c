/* Two shifts by constants in a row whose counts add up to the width or
   more, each within the width: a signed value keeps its sign bits, an
   unsigned one or a left shift gives 0.  Once on values the optimiser
   knows, once on values read from volatile objects.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint32_t u32;
int32_t i32;
uint16_t u16;
int16_t i16;
uint8_t u8;
int8_t i8;
volatile uint32_t vu32;
volatile int32_t vi32;
volatile uint16_t vu16;
volatile int16_t vi16;
volatile int32_t r0, r1, r5, r6;
volatile uint32_t r2, r7;
volatile uint16_t r3, r8;
volatile int16_t r4, r9;
volatile uint16_t r10, r11;

int main(void)
{
    u32 = 4294967295UL;
    i32 = -2;
    u16 = 0xFFFF;
    i16 = -32768;
    u8 = 128;
    i8 = -127;
    vu32 = u32;
    vi32 = i32;
    vu16 = u16;
    vi16 = i16;
    r0 = (int32_t)((int32_t)((int32_t)1UL ^ (int32_t)u32) >> 6) >> 28;
    r1 = (int32_t)(i32 >> 6) >> 28;
    r2 = (u32 << 20) << 20;
    r3 = (uint16_t)((uint16_t)(u16 >> 9) >> 9);
    r4 = (int16_t)((int16_t)(i16 >> 8) >> 8);
    r5 = (int32_t)(vi32 >> 16) >> 16;
    r6 = (int32_t)(vi32 >> 31) >> 1;
    r7 = (vu32 >> 31) >> 1;
    r8 = (uint16_t)((uint16_t)(vu16 << 8) << 8);
    r9 = (int16_t)((int16_t)(vi16 >> 15) >> 15);
    r10 = (uint16_t)((uint16_t)((uint16_t)(u16 + (uint16_t)i8) << 12) * (uint16_t)u8);
    r11 = (uint16_t)((uint16_t)((uint16_t)i8 >> 8) >> 12);
    STOP();
}
