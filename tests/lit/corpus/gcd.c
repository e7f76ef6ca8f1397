/* Euclid's algorithm by remainder, and the least common multiple, over
   pairs of 16-bit values.
RUN: %runc %s
RESULT: g l
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t x[5], y[5];
volatile uint16_t g[5], l[5];

static uint16_t gcd(uint16_t a, uint16_t b)
{
    while (b != 0) {
        uint16_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int main(void)
{
    uint8_t i;
    x[0] = 48; y[0] = 36;
    x[1] = 1071; y[1] = 462;
    x[2] = 65535; y[2] = 255;
    x[3] = 17; y[3] = 13;
    x[4] = 1000; y[4] = 0;
    for (i = 0; i < 5; i++) {
        g[i] = gcd(x[i], y[i]);
        l[i] = g[i] ? x[i] / g[i] * y[i] : 0;
    }
    STOP();
}
