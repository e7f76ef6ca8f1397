/* Every comparison of int8_t values, variable against variable and
   variable against constant, on values at and around the edges of the type.
Fails until every expression selects code (712 on some trees).
XFAIL: *
RUN: %runc %s
RESULT: vv vk
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t v[6];
volatile uint8_t vv[6 * 6];
volatile uint8_t vk[6];

int main(void)
{
    uint8_t i, j, k;
    v[0] = -128;
    v[1] = -1;
    v[2] = 0;
    v[3] = 1;
    v[4] = 100;
    v[5] = 127;
    k = 0;
    for (i = 0; i < 6; i++)
        for (j = 0; j < 6; j++) {
            int8_t a = v[i], b = v[j];
            vv[k++] = (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 |
                      (a > b) << 4 | (a >= b) << 5;
        }
    for (i = 0; i < 6; i++) {
        int8_t a = v[i];
        vk[i] = (a == -5) | (a != 0) << 1 | (a < 127) << 2 | (a <= -5) << 3 |
                (a > 0) << 4 | (a >= 127) << 5 | (a < 0) << 6 | (a > 0) << 7;
    }
    STOP();
}
