/* Autos larger than a bank: their frame slots lie in the space that spans
   banks, as globals of that size do, and the code reaches them as it
   reaches such globals (each byte at a constant offset selects its own
   bank, an element with a byte on each side of a bank boundary included;
   variable indexes go through FSR0).  The small autos of the same
   functions stay in the banks.  Two functions called one after the other
   share their big frame slots; a function that calls another while its own
   big array is live lies above the callee's, so the call leaves the
   array as it was.  A global array as large shares the space.  Pointers
   to a big auto, passed to a function or stepped across the bank
   boundary, reach every byte of it.
   Also built for the 18F3K64 and the 18F4X128 (access RAM ending at 0x5F;
   on the 18F4X128 the space lies above the two-word movff's reach).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: rbytes rwords rrecs router rinner gsum rpass rstep
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct rec {
    uint8_t tag;
    uint16_t w;
    uint32_t l;
};

uint8_t gbig[300];
volatile uint8_t rbytes;
volatile uint16_t rwords, rrecs, router, rinner, gsum, rpass, rstep;

static uint8_t bytes(uint16_t i)
{
    uint8_t big[320];
    big[i] = 5;
    big[0] = 1;
    big[255] = 2;
    big[256] = 3;
    big[319] = 4;
    return (uint8_t)(big[i] + big[0] + big[255] + big[256] + big[319]);
}

static uint16_t words(uint8_t n)
{
    uint16_t v[200];
    uint8_t k;
    uint16_t s = 0;
    for (k = 0; k < 200; k++)
        v[k] = (uint16_t)(k * 3u);
    v[127] = 0x9ABC;
    v[128] = 0xDEF0;
    v[30] += 0x0101;
    v[129] -= 2;
    v[n] ^= 0x00FF;
    for (k = 0; k < 200; k++)
        s = (uint16_t)(s * 31u + v[k]);
    return (uint16_t)(s + v[127] + v[128]);
}

static uint16_t recs(uint8_t n)
{
    struct rec t[40];
    uint8_t k;
    uint16_t s = 0;
    for (k = 0; k < 40; k++) {
        t[k].tag = k;
        t[k].w = (uint16_t)(k * 7u);
        t[k].l = k * 100000UL;
    }
    t[36].w = 0x1234;
    t[37].l = 0x55667788UL;
    t[38].w += n;
    for (k = 0; k < 40; k++)
        s = (uint16_t)(s + t[k].tag + t[k].w + (uint16_t)(t[k].l >> 8));
    return (uint16_t)(s + t[36].w + (uint16_t)t[37].l + t[n].w);
}

static uint16_t inner(uint8_t n)
{
    uint8_t a[280];
    uint16_t k;
    uint16_t s = 0;
    for (k = 0; k < 280; k++)
        a[k] = (uint8_t)(k + n);
    for (k = 0; k < 280; k++)
        s = (uint16_t)(s + a[k]);
    return s;
}

static uint16_t outer(void)
{
    uint8_t b[290];
    uint16_t k;
    uint16_t s = 0;
    for (k = 0; k < 290; k++)
        b[k] = (uint8_t)(k ^ 0x5A);
    rinner = inner(9);
    for (k = 0; k < 290; k++)
        s = (uint16_t)(s * 3u + b[k]);
    return s;
}

static uint16_t sum(const uint8_t *p, uint16_t n)
{
    uint16_t s = 0;
    while (n--)
        s = (uint16_t)(s * 3u + *p++);
    return s;
}

static void fill(uint8_t *p, uint16_t n, uint8_t v)
{
    uint16_t k;
    for (k = 0; k < n; k++)
        p[k] = (uint8_t)(v + k);
}

static uint16_t passed(uint8_t v)
{
    uint8_t a[400];
    fill(a, 400, v);
    a[255] ^= 1;
    a[256] ^= 2;
    return sum(a + 1, 399);
}

static uint16_t stepped(uint8_t n)
{
    uint8_t a[300];
    uint8_t *p = a, *q = &a[299];
    uint16_t k;
    for (k = 0; k < 300; k++)
        *p++ = (uint8_t)(k * n);
    p = &a[250];
    for (k = 0; k < 10; k++)
        *p++ += 1;
    return (uint16_t)(*q + a[255] + a[256] + (uint16_t)(q - &a[10]) + sum(&a[240], 30));
}

int main(void)
{
    uint16_t k;
    for (k = 0; k < 300; k++)
        gbig[k] = (uint8_t)k;
    rbytes = bytes(300);
    rwords = words(77);
    rrecs = recs(3);
    router = outer();
    rpass = passed(3);
    rstep = stepped(3);
    for (k = 0; k < 300; k++)
        gsum = (uint16_t)(gsum + gbig[k]);
    STOP();
}
