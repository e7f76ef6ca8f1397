/* Narrower values returned as wider ones: every pair of integer widths,
   signed and unsigned, from a parameter, a global and an expression.  The
   functions lie on the software stack where the model puts them there
   (__reentrant, or every function with --stack=reentrant) and in the
   compiled stack otherwise; before each call another function leaves its
   own 64-bit result in the return registers, so a byte the widening does
   not write shows.  24-bit results are compared through 64-bit copies,
   unsigned ones masked to 24 bits (the host has no 24-bit type).
RUN: %runc %s
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RUN: %runc --driver-option=-mstack=compiled %s
RESULT: res
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#include "../corpus/Inputs/int24.h"

#ifdef __ZV8
#define REENT __reentrant
#else
#define REENT
#endif

volatile uint8_t vu8 = 0xA5;
volatile int8_t vs8 = -0x5B;
volatile uint16_t vu16 = 0xA5B6;
volatile int16_t vs16 = -0x5A4A;
volatile u24 vu24 = 0xA5B6C7UL;
volatile s24 vs24 = -0x5A4939L;
volatile uint32_t vu32 = 0xA5B6C7D8UL;
volatile int32_t vs32 = -0x5A493828L;

static REENT uint64_t dirty(void) { return 0xDEADBEEFCAFEF00DULL; }

/* name, result type, parameter type, the global of the parameter's type,
   whether the result is kept to 24 bits */
#define WIDENINGS(X)                                                                               \
    X(u8_u16, uint16_t, uint8_t, vu8, 0)                                                           \
    X(u8_s16, int16_t, uint8_t, vu8, 0)                                                            \
    X(s8_u16, uint16_t, int8_t, vs8, 0)                                                            \
    X(s8_s16, int16_t, int8_t, vs8, 0)                                                             \
    X(u8_u24, u24, uint8_t, vu8, 1)                                                                \
    X(s8_s24, s24, int8_t, vs8, 0)                                                                 \
    X(s8_u24, u24, int8_t, vs8, 1)                                                                 \
    X(u16_u24, u24, uint16_t, vu16, 1)                                                             \
    X(u16_s24, s24, uint16_t, vu16, 0)                                                             \
    X(s16_s24, s24, int16_t, vs16, 0)                                                              \
    X(s16_u24, u24, int16_t, vs16, 1)                                                              \
    X(u8_u32, uint32_t, uint8_t, vu8, 0)                                                           \
    X(u8_s32, int32_t, uint8_t, vu8, 0)                                                            \
    X(s8_u32, uint32_t, int8_t, vs8, 0)                                                            \
    X(s8_s32, int32_t, int8_t, vs8, 0)                                                             \
    X(u16_u32, uint32_t, uint16_t, vu16, 0)                                                        \
    X(u16_s32, int32_t, uint16_t, vu16, 0)                                                         \
    X(s16_u32, uint32_t, int16_t, vs16, 0)                                                         \
    X(s16_s32, int32_t, int16_t, vs16, 0)                                                          \
    X(u24_u32, uint32_t, u24, vu24, 0)                                                             \
    X(s24_s32, int32_t, s24, vs24, 0)                                                              \
    X(u8_u64, uint64_t, uint8_t, vu8, 0)                                                           \
    X(s8_s64, int64_t, int8_t, vs8, 0)                                                             \
    X(s8_u64, uint64_t, int8_t, vs8, 0)                                                            \
    X(u16_s64, int64_t, uint16_t, vu16, 0)                                                         \
    X(s16_s64, int64_t, int16_t, vs16, 0)                                                          \
    X(s16_u64, uint64_t, int16_t, vs16, 0)                                                         \
    X(u24_u64, uint64_t, u24, vu24, 0)                                                             \
    X(s24_s64, int64_t, s24, vs24, 0)                                                              \
    X(u32_u64, uint64_t, uint32_t, vu32, 0)                                                        \
    X(u32_s64, int64_t, uint32_t, vu32, 0)                                                         \
    X(s32_s64, int64_t, int32_t, vs32, 0)                                                          \
    X(s32_u64, uint64_t, int32_t, vs32, 0)

#define COUNT(name, to, from, g, m) +3
enum { N = 0 WIDENINGS(COUNT) };
volatile uint64_t res[N];

/* Each pair: the parameter returned, the global returned, and the
   parameter with a few bits flipped (an expression of the narrow type). */
#define DEFINE(name, to, from, g, m)                                                               \
    static REENT to p_##name(from n) { return n; }                                                 \
    static REENT to g_##name(void) { return g; }                                                   \
    static REENT to e_##name(from n) { return (from)(n ^ 0x15); }
WIDENINGS(DEFINE)

static uint64_t keep(uint64_t v, uint8_t mask24) { return mask24 ? v & 0xFFFFFFULL : v; }

#define CHECK(name, to, from, g, m)                                                                \
    dirty();                                                                                       \
    res[i++] = keep((uint64_t)p_##name(g), m);                                                     \
    dirty();                                                                                       \
    res[i++] = keep((uint64_t)g_##name(), m);                                                      \
    dirty();                                                                                       \
    res[i++] = keep((uint64_t)e_##name(g), m);

int main(void)
{
    uint8_t i = 0;
    WIDENINGS(CHECK)
    STOP();
}
