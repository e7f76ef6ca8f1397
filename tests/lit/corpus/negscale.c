/* Sums that subtract a term scaled by a power of two (a - (b << 3),
   a - b * 8, 0 - (b << 4)), at every width, signed and unsigned: the
   optimiser gathers such a sum into its terms and rebuilds it as a
   subtraction of the shifted term, and settles on that form (the
   multiplication by -8 and the negated shift no longer turn into each
   other at every pass, which the pass limit reported as a loop).
   Sums in which every term but the constant is subtracted (1 - u - v,
   -a - b - x) start from the constant or are the negated sum, and a
   byte product that has no shift keeps its negative factor: those
   forms settle as well.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: rm -rf %t.build && mkdir %t.build && cd %t.build && %zvkor/bin/korc18 --chip=18F2A64 --output=intel -Q --summary=-mem %s > out 2>&1
RUN: not grep -e Looping -e '(712)' %t.build/out
RESULT: u8 s8 u16 s16 r24 s24v u32 s32 w16 w32 k16 k32 n16 m16 t16 q32 p16 e16
*/
#include <stdint.h>
#include "Inputs/stop.h"
#include "Inputs/int24.h"

uint8_t a8, b8;
int8_t c8, d8;
uint16_t a16, b16;
int16_t c16, d16;
u24 a24, b24;
s24 c24, d24;
uint32_t a32, b32;
int32_t c32, d32;
volatile uint8_t u8;
volatile int8_t s8;
volatile uint16_t u16, w16, k16;
volatile int16_t s16;
volatile uint32_t r24, u32, w32, k32;
volatile int32_t s24v, s32, q32;
volatile uint16_t n16, p16, e16;
volatile int16_t m16, t16;

int main(void)
{
    a8 = 200;
    b8 = 7;
    c8 = -5;
    d8 = 9;
    a16 = 1;
    b16 = 65535U;
    c16 = -32767 - 1;
    d16 = 1234;
    a24 = 0x123456UL;
    b24 = 0x0F0F0FUL;
    c24 = -70000L;
    d24 = 3000;
    a32 = 1345238481UL;
    b32 = 0x9ABCDEF0UL;
    c32 = -2000000000L;
    d32 = 77777L;
    /* the form of the random program that showed it, and its neighbours */
    u16 = (uint16_t)(int16_t)(uint16_t)((uint16_t)((uint16_t)a16 ^ (uint16_t)a8) -
                                        (uint16_t)((uint16_t)((uint16_t)b16 << 3) + (uint16_t)-1L));
    w16 = (uint16_t)(a16 - (uint16_t)(b16 * 8) - (uint16_t)(b16 << 2));
    k16 = (uint16_t)(0 - (uint16_t)(b16 << 4));
    s16 = (int16_t)(c16 - d16 * 16 - c16 * 4);
    u8 = (uint8_t)(a8 - (uint8_t)(b8 << 3));
    s8 = (int8_t)(c8 - (int8_t)(d8 * 4));
    r24 = (uint32_t)((u24)(a24 - (u24)(b24 << 5)) & 0xFFFFFFUL);
    s24v = (int32_t)(s24)(c24 - d24 * 8);
    u32 = a32 - (b32 << 3);
    w32 = a32 - b32 * 64 + 1;
    k32 = 0 - (b32 << 1);
    s32 = c32 - (d32 << 7) - c32 * 2;
    /* every term subtracted but the constant, or all of them */
    n16 = (uint16_t)(1 - a16 - b16);
    m16 = (int16_t)(5 - c16 - d16 * c16);
    p16 = (uint16_t)(7 - a16 - (uint16_t)(b16 << 2));
    t16 = (int16_t)(-c16 - d16 - (int16_t)a8);
    q32 = -c32 - d32 * 3;
    /* a byte widened to a word, scaled by a negative power of two */
    e16 = (uint16_t)((uint16_t)a8 * (uint16_t)-32768 + 32768U);
    e16 += (uint16_t)(a16 - (uint16_t)((uint16_t)b8 * 8U));
    STOP();
}
