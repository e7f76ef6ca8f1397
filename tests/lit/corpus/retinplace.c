/* Results of two to four bytes built in place in the parameter area, where
   they come back: a sum of several terms adds each term into the result
   while a temporary holds the next one, so the area must hold the whole
   result and the temporaries and autos lie above it.  Functions without
   parameters, with a parameter passed in W, with parameters in the area
   that are narrower than the result, and called through a pointer.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r16 r16w r24 r32 r32p rptr rpair
*/
#include <stdint.h>
#include "Inputs/stop.h"
#include "Inputs/int24.h"

struct pair {
    int16_t a, b;
};

uint8_t a[6];
uint16_t w[4];
volatile uint16_t r16, r16w, rptr;
volatile uint32_t r24, r32, r32p;
volatile int16_t rpair;

static uint16_t sum0(void)
{
    return a[0] + a[2] + a[3] + a[5];
}

static uint16_t sumw(uint8_t k)
{
    return a[0] + a[2] + a[3] + a[k];
}

static u24 sum24(uint8_t k, uint8_t m)
{
    return (u24)w[0] * 3u + (u24)a[k] * 256u + (u24)w[m] + (u24)a[1];
}

static uint32_t sum32(void)
{
    return (uint32_t)w[0] * 65536UL + (uint32_t)w[1] * 7UL + a[4] + (uint32_t)w[3] * 300UL;
}

static uint32_t sum32p(uint16_t x)
{
    return (uint32_t)x * 65536UL + (uint32_t)w[2] + a[0] + (uint32_t)w[3] * 5UL;
}

static uint16_t (*pick)(uint8_t) = sumw;

static struct pair mkpair(uint8_t k)
{
    struct pair p;
    p.a = (int16_t)(a[k] + w[1] - 5);
    p.b = (int16_t)(w[2] - a[k] * 3);
    return p;
}

int main(void)
{
    struct pair p;
    a[0] = 1;
    a[1] = 200;
    a[2] = 3;
    a[4] = 77;
    a[5] = 9;
    w[0] = 0x1234;
    w[1] = 0xFEDC;
    w[2] = 0x8001;
    w[3] = 999;
    r16 = sum0();
    r16w = sumw(5);
    r24 = (uint32_t)sum24(5, 3) & 0xFFFFFFUL;
    r32 = sum32();
    r32p = sum32p(0xABCD);
    rptr = pick(2);
    p = mkpair(4);
    rpair = (int16_t)(p.a + p.b);
    STOP();
}
