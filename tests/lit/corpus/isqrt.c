/* Integer square roots of 16-bit values by the bit-by-bit method.
RUN: %runc %s
RESULT: root
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t in[6];
volatile uint8_t root[6];

static uint8_t isqrt(uint16_t n)
{
    uint16_t res = 0, one = 0x4000;
    while (one > n)
        one >>= 2;
    while (one != 0) {
        if (n >= res + one) {
            n -= res + one;
            res = (res >> 1) + one;
        } else {
            res >>= 1;
        }
        one >>= 2;
    }
    return (uint8_t)res;
}

int main(void)
{
    uint8_t i;
    in[0] = 0; in[1] = 1; in[2] = 99; in[3] = 100; in[4] = 10000; in[5] = 65535;
    for (i = 0; i < 6; i++)
        root[i] = isqrt(in[i]);
    STOP();
}
