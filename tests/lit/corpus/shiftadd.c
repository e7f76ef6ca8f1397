/* Multiplication by shifts and adds, and division by repeated
   subtraction, checked against the operators.
RUN: %runc %s
RESULT: prod quot rem same
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t prod[4], quot[4], rem[4];
volatile uint8_t same;

static uint16_t mulsa(uint8_t a, uint8_t b)
{
    uint16_t r = 0, x = a;
    while (b) {
        if (b & 1)
            r += x;
        x <<= 1;
        b >>= 1;
    }
    return r;
}

int main(void)
{
    uint8_t i, a, b;
    uint16_t n;
    same = 0;
    for (i = 0; i < 4; i++) {
        a = 63 * i + 5;
        b = 200 - 41 * i;
        prod[i] = mulsa(a, b);
        if (prod[i] == (uint16_t)a * b)
            same++;
        n = prod[i];
        quot[i] = 0;
        while (n >= 13) {
            n -= 13;
            quot[i]++;
        }
        rem[i] = n;
        if (quot[i] == prod[i] / 13 && rem[i] == prod[i] % 13)
            same++;
    }
    STOP();
}
