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

/* The operations each width runs, on its structure's members, the result
   brought to the width of the results (24-bit values kept in 32-bit
   results on both builds). */
#define SIX(r, a, FIT)                       \
    r[0] = FIT((a.i + a.j) - a.k);           \
    r[1] = FIT((a.i ^ a.k) | a.j);           \
    r[2] = FIT((a.i - a.k) & a.j);           \
    r[3] = FIT(~(a.i + a.k) + a.j);          \
    r[4] = FIT(-(a.i ^ a.j) - a.k);          \
    r[5] = FIT(((a.i + a.k) << 3) + a.j)
#define FIT16(x) ((int16_t)(x))
#define FIT24(x) ((uint32_t)(x) & 0xFFFFFF)
#define FIT32(x) ((int32_t)(x))
#define FIT64(x) ((int64_t)(x))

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

    SIX(r16, a16, FIT16);
    r16[6] = (int16_t)((a16.i / a16.j) + (a16.k % a16.i) * a16.j);
    r16[7] = (int16_t)(((uint16_t)(a16.i - a16.k) >> j) ^ a16.j);

    SIX(r24, a24, FIT24);
    r24[6] = FIT24(a24.i / a24.j + (u24)(a24.k % a24.i) * a24.j);
    r24[7] = FIT24((u24)((u24)(a24.i - a24.j) >> j) ^ a24.k);

    SIX(r32, a32, FIT32);
    r32[6] = a32.i / a32.j * (a32.k % 1000) + a32.i / 3;
    r32[7] = (int32_t)((uint32_t)(a32.i - a32.k) >> j) ^ a32.j;

    SIX(r64, a64, FIT64);
    r64[6] = a64.i / 1000 * a64.j + (a64.k % 12345) - (a64.i >> 3);
    r64[7] = (int64_t)((uint64_t)(a64.i - a64.k) >> j) ^ a64.j;
    STOP();
}
