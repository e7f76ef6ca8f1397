/* A function of many statements that each nest calls taking and returning
   64-bit values: the code generator first splits such statements through
   temporaries, and until the block optimiser has run the function keeps
   every one of them, far more bytes of frame than the device has RAM.
   The frame placed ahead of the allocation passes is provisional and may
   overflow the data memory; the frame placed afterwards holds only the
   temporaries that are still named, and fits.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r;
volatile uint8_t v = 3;
uint64_t w = 5;

static uint64_t add64(uint64_t a, uint64_t b) { return a + b; }
static uint64_t mul64(uint64_t a, uint64_t b) { return a * b; }
static uint16_t sub16(uint16_t a, uint16_t b) { return (uint16_t)(a - b); }

#define STEP(i)                                                     \
    acc ^= add64(mul64(w + (i), acc), add64(w, (i) * 3 + 1)) +      \
           (uint64_t)sub16((uint16_t)(acc >> ((i) % 13)), (uint16_t)w);
#define TEN(i) STEP(i) STEP(i + 1) STEP(i + 2) STEP(i + 3) STEP(i + 4) \
    STEP(i + 5) STEP(i + 6) STEP(i + 7) STEP(i + 8) STEP(i + 9)

static uint16_t steps(void)
{
    uint64_t acc = v;
    TEN(0) TEN(10) TEN(20) TEN(30)
    return (uint16_t)(acc ^ (acc >> 32) ^ (acc >> 48));
}

int main(void)
{
    r = steps();
    STOP();
}
