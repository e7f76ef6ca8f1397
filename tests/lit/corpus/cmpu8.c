/* Every comparison of uint8_t values, variable against variable and
   variable against constant, on values at and around the edges of the type.
Fails until every expression selects code (712 on some trees).
XFAIL: *
RUN: %runc %s
RESULT: vv vk
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t v[6];
volatile uint8_t vv[6 * 6];
volatile uint8_t vk[6];

int main(void)
{
    uint8_t i, j, k;
    v[0] = 0;
    v[1] = 1;
    v[2] = 127;
    v[3] = 128;
    v[4] = 200;
    v[5] = 255;
    k = 0;
    for (i = 0; i < 6; i++)
        for (j = 0; j < 6; j++) {
            uint8_t a = v[i], b = v[j];
            vv[k++] = (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 |
                      (a > b) << 4 | (a >= b) << 5;
        }
    for (i = 0; i < 6; i++) {
        uint8_t a = v[i];
        vk[i] = (a == 7) | (a != 128) << 1 | (a < 255) << 2 | (a <= 7) << 3 |
                (a > 128) << 4 | (a >= 255) << 5 | (a < 0) << 6 | (a > 0) << 7;
    }
    STOP();
}
