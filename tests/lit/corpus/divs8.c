/* Signed 8-bit division and remainder: every sign of dividend and divisor.
RUN: %runc %s
RESULT: q
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t x[4], y[4];
volatile int8_t q[16];

int main(void)
{
    uint8_t i, j, k;
    x[0] = 100; x[1] = -100; x[2] = 7; x[3] = -128;
    y[0] = 7; y[1] = -7; y[2] = 3; y[3] = -3;
    k = 0;
    for (i = 0; i < 4; i++)
        for (j = 0; j < 2; j++) {
            q[k++] = x[i] / y[j + 2 * (i & 1)];
            q[k++] = x[i] % y[j + 2 * (i & 1)];
        }
    STOP();
}
