/* Switches on 24-, 32- and 64-bit values: each case reached, the default
   taken, the value read by name, through a pointer and from a call.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r32 r24 r64 rptr rcall
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#include "../corpus/Inputs/int24.h"

static uint16_t sw32(uint32_t x)
{
    switch (x) {
    case 0UL: return 1;
    case 0xFFFFUL: return 2;
    case 0x10000UL: return 3;
    case 0x12345678UL: return 5;
    }
    return 0;
}

static uint16_t sw24(u24 x)
{
    switch (x) {
    case 0: return 1;
    case 0xFFFFUL: return 2;
    case 0x10000UL: return 3;
    case 0x123456UL: return 5;
    }
    return 0;
}

static uint16_t sw64(int64_t x)
{
    switch (x) {
    case -1LL: return 1;
    case 0x100000000LL: return 2;
    case 0x123456789ALL: return 3;
    default: return 4;
    }
}

volatile uint32_t v32[5] = {0x10000UL, 0, 0xFFFFUL, 0x12345678UL, 7};
volatile uint32_t v24[5] = {0x10000UL, 0, 0xFFFFUL, 0x123456UL, 7};
volatile int64_t v64[4] = {-1LL, 0x100000000LL, 0x123456789ALL, 5};
uint32_t table[2] = {0x12345678UL, 0xFFFFUL};
uint32_t *ptr = &table[1];
uint32_t get(void) { return table[0]; }
volatile uint16_t r32[5], r24[5], r64[4], rptr, rcall;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 5; i++) {
        r32[i] = sw32(v32[i]);
        r24[i] = sw24((u24)v24[i]);
    }
    for (i = 0; i < 4; i++)
        r64[i] = sw64(v64[i]);
    switch (*ptr) {
    case 0xFFFFUL: rptr = 1; break;
    default: rptr = 2;
    }
    switch (get()) {
    case 0x12345678UL: rcall = 3; break;
    case 0: rcall = 4; break;
    }
    STOP();
}
