/* Temporaries outside the access bank: a callee's large frame fills the
   access RAM, so that main's temporaries lie in a numbered bank, while the
   operands of its expressions lie in other banks.  Each operation on a
   temporary must select the temporary's bank after an operand in another
   bank was read: 16-, 24-, 32- and 64-bit additions, subtractions, logic,
   complements, negations and shifts whose left operand is a temporary,
   and the run-time routines' results combined with them.  The 18F3K64 and
   the 18F4X128 have an access RAM of 0x60 bytes.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: r16 r24 r32 r64 sum
*/
#include <stdint.h>
#include "../corpus/Inputs/int24.h"
#include "../corpus/Inputs/stop.h"

volatile int16_t r16[8];
volatile uint32_t r24[8];
volatile int32_t r32[8];
volatile int64_t r64[8];
volatile uint8_t sum;
volatile uint8_t one = 1, two = 2;

/* Each set of operands lies in a structure too large for the bank that
   holds the temporaries, read by name. */
struct {
    int16_t i, j, k;
    uint8_t pad[150];
} a16;
struct {
    u24 i, j, k;
    uint8_t pad[150];
} a24;
struct {
    int32_t i, j, k;
    uint8_t pad[150];
} a32;
struct {
    int64_t i, j, k;
    uint8_t pad[150];
} a64;

static void scratch(void)
{
    volatile uint8_t buf[110];
    uint8_t i;
    for (i = 0; i < sizeof buf; i++)
        buf[i] = i;
    sum = buf[109];
}

int main(void)
{
    uint8_t j = two;
    scratch();
    a16.i = (int16_t)(1000 * one);
    a16.j = -3;
    a16.k = 0x0F0F;
    a32.i = 100000 * (int32_t)one;
    a32.j = -7;
    a32.k = 0x0F0F0F0F;
    a64.i = 123456789012LL * one;
    a64.j = -99;
    a64.k = 0x0F0F0F0F0F0F0F0FLL;
    a24.i = (u24)(70000u * one);
    a24.j = 3;
    a24.k = 0x0F0F0F;

    r16[0] = (int16_t)((a16.i + a16.j) - a16.k);
    r16[1] = (int16_t)((a16.i ^ a16.k) | a16.j);
    r16[2] = (int16_t)((a16.i - a16.k) & a16.j);
    r16[3] = (int16_t)(~(a16.i + a16.k) + a16.j);
    r16[4] = (int16_t)(-(a16.i ^ a16.j) - a16.k);
    r16[5] = (int16_t)(((a16.i + a16.k) << 3) + a16.j);
    r16[6] = (int16_t)((a16.i / a16.j) + (a16.k % a16.i) * a16.j);
    r16[7] = (int16_t)(((uint16_t)(a16.i - a16.k) >> j) ^ a16.j);

    r24[0] = (uint32_t)((u24)(a24.i + a24.j) - a24.k) & 0xFFFFFF;
    r24[1] = (uint32_t)((u24)(a24.i ^ a24.k) | a24.j) & 0xFFFFFF;
    r24[2] = (uint32_t)((u24)(a24.i - a24.k) & a24.j) & 0xFFFFFF;
    r24[3] = (uint32_t)((u24)(~(a24.i + a24.k)) + a24.j) & 0xFFFFFF;
    r24[4] = (uint32_t)((u24)(-(a24.i ^ a24.j)) - a24.k) & 0xFFFFFF;
    r24[5] = (uint32_t)((u24)((a24.i + a24.k) << 3) + a24.j) & 0xFFFFFF;
    r24[6] = (uint32_t)((u24)(a24.i / a24.j) + (u24)(a24.k % a24.i) * a24.j) & 0xFFFFFF;
    r24[7] = (uint32_t)((u24)((u24)(a24.i - a24.j) >> j) ^ a24.k) & 0xFFFFFF;

    r32[0] = (a32.i + a32.j) - a32.k;
    r32[1] = (a32.i ^ a32.k) | a32.j;
    r32[2] = (a32.i - a32.k) & a32.j;
    r32[3] = ~(a32.i + a32.k) + a32.j;
    r32[4] = -(a32.i ^ a32.j) - a32.k;
    r32[5] = ((a32.i + a32.k) << 3) + a32.j;
    r32[6] = a32.i / a32.j * (a32.k % 1000) + a32.i / 3;
    r32[7] = (int32_t)((uint32_t)(a32.i - a32.k) >> j) ^ a32.j;

    r64[0] = (a64.i + a64.j) - a64.k;
    r64[1] = (a64.i ^ a64.k) | a64.j;
    r64[2] = (a64.i - a64.k) & a64.j;
    r64[3] = ~(a64.i + a64.k) + a64.j;
    r64[4] = -(a64.i ^ a64.j) - a64.k;
    r64[5] = ((a64.i + a64.k) << 3) + a64.j;
    r64[6] = a64.i / 1000 * a64.j + (a64.k % 12345) - (a64.i >> 3);
    r64[7] = (int64_t)((uint64_t)(a64.i - a64.k) >> j) ^ a64.j;
    STOP();
}
