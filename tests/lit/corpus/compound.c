/* Every compound assignment on 8- and 16-bit variables, signed and
   unsigned, with constant and variable right operands.
RUN: %runc %s
RESULT: a b c d
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t a[10];
volatile uint16_t b[10];
volatile int8_t c[4];
volatile int16_t d[4];
uint8_t k;
uint16_t m;

int main(void)
{
    uint8_t i;
    k = 3;
    m = 1000;
    for (i = 0; i < 10; i++) {
        a[i] = 100 + i;
        b[i] = 30000 + i;
    }
    a[0] += k; a[1] -= 200; a[2] *= k; a[3] /= k; a[4] %= 7;
    a[5] <<= k; a[6] >>= 2; a[7] &= 0x0F; a[8] |= k; a[9] ^= 0xAA;
    b[0] += m; b[1] -= 40000; b[2] *= 3; b[3] /= m; b[4] %= m;
    b[5] <<= k; b[6] >>= 5; b[7] &= m; b[8] |= 0x8000; b[9] ^= m;
    c[0] = -50; c[0] /= k;
    c[1] = -50; c[1] %= k;
    c[2] = -50; c[2] >>= 2;
    c[3] = 60; c[3] -= 120;
    d[0] = -5000; d[0] /= 7;
    d[1] = -5000; d[1] %= 7;
    d[2] = -5000; d[2] >>= k;
    d[3] = 5000; d[3] *= -6;
    STOP();
}
