/* 64-bit integers beyond addition: subtraction, the bitwise operators,
   negation, shifts both ways (signed and unsigned), every comparison,
   conversions to and from each narrower width, and multiply, divide and
   modulus through the run-time routines, signed and unsigned.
RUN: %runc %s
RESULT: d x o n c sh shr sar w8 w16 w32 f8 f16 f32 fs8 fs32
RESULT: p q r sp sq sr cmp
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

uint64_t u1, u2;
int64_t s1, s2;
uint8_t b8;
int8_t sb8;
uint16_t b16;
uint32_t b32;
int32_t sb32;
volatile uint64_t d, x, o, n, c, sh, shr, p, q, r, f8, f16, f32;
volatile int64_t sar, sp, sq, sr, fs8, fs32;
volatile uint8_t w8, cmp;
volatile uint16_t w16;
volatile uint32_t w32;

int main(void)
{
    u1 = 0x0123456789ABCDEFULL;
    u2 = 0xFEDCBA9876543210ULL;
    s1 = -1234567890123LL;
    s2 = 98765;
    d = u1 - u2;
    x = u1 ^ u2;
    o = (u1 | 0xF0) & ~u2;
    n = -u1;
    c = ~u2;
    sh = u1 << 12;
    shr = u2 >> 20;
    sar = s1 >> 9;
    w8 = (uint8_t)u1;
    w16 = (uint16_t)u2;
    w32 = (uint32_t)(u1 >> 8);
    b8 = 250;
    sb8 = -7;
    b16 = 60000u;
    b32 = 4000000000UL;
    sb32 = -2000000000L;
    f8 = b8;
    f16 = b16;
    f32 = b32;
    fs8 = sb8;
    fs32 = sb32;
    p = u1 * 1000003ULL;
    q = u2 / 12345ULL;
    r = u2 % 12345ULL;
    sp = s1 * -77;
    sq = s1 / s2;
    sr = s1 % s2;
    cmp = 0;
    if (u1 < u2) cmp |= 1;
    if (s1 < s2) cmp |= 2;
    if (u2 > 0x8000000000000000ULL) cmp |= 4;
    if (s1 >= 0) cmp |= 8;
    if (u1 == 0x0123456789ABCDEFULL) cmp |= 16;
    if (u1 != u2) cmp |= 32;
    if (s1 <= -1234567890123LL) cmp |= 64;
    if ((int64_t)u2 < 0) cmp |= 128;
    STOP();
}
