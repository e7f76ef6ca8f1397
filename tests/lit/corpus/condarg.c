/* Conditional values where they are consumed: as arguments of a call
   with several parameters, as return values, as array indexes and as
   operands of further arithmetic, chosen by comparisons of signed and
   unsigned 8- and 16-bit values against variables.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r t m
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int16_t r[8];
volatile uint8_t t[8];
volatile int16_t m[8];
uint8_t tab[4];

static int16_t pick(int8_t a, uint16_t b, int16_t c)
{
    return a < 0 ? c - (int16_t)b : (int16_t)(b >> 1) + a;
}

static uint8_t clamp(int16_t v, uint8_t hi)
{
    return v < 0 ? 0 : v > hi ? hi : (uint8_t)v;
}

int main(void)
{
    uint8_t i, u;
    int8_t s;
    uint16_t w;
    int16_t v;
    tab[0] = 11; tab[1] = 22; tab[2] = 33; tab[3] = 44;
    for (i = 0; i < 8; i++) {
        s = (int8_t)(i * 37 - 120);
        u = (uint8_t)(i * 41);
        w = (uint16_t)(i * 9000u);
        v = (int16_t)(i * 7001 - 20000);
        r[i] = pick(s > -50 ? s : (int8_t)-s, w > 30000u ? w - 30000u : w, v);
        t[i] = clamp(v / 64, u > 100 ? u : 100) + tab[u < 128 ? i & 3 : 3 - (i & 3)];
        m[i] = (v >= 0 ? v : -v) / (s == 0 ? 1 : s) + (w < (uint16_t)v ? 1 : -1);
    }
    STOP();
}
