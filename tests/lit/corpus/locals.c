/* Local variables of several widths in main and in called functions,
   live across loops and calls.
RUN: %runc %s
RESULT: out
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t out[4];

static uint16_t square_sum(uint8_t n)
{
    uint16_t acc = 0;
    uint8_t i;
    for (i = 1; i <= n; i++) {
        uint16_t sq = (uint16_t)i * i;
        acc += sq;
    }
    return acc;
}

static int16_t wave(int8_t a, int8_t b)
{
    int16_t x = a;
    int16_t y = b;
    int8_t k;
    for (k = 0; k < 4; k++) {
        int16_t t = x;
        x = y;
        y = t - y;
    }
    return x * 10 + y;
}

int main(void)
{
    uint8_t n = 10;
    uint16_t first = square_sum(n);
    int16_t w = wave(7, -3);
    out[0] = first;
    out[1] = (uint16_t)w;
    out[2] = square_sum(n / 2) + first;
    out[3] = (uint16_t)wave((int8_t)n, 1) - first;
    STOP();
}
