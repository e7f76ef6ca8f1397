/* Comparisons of values widened before they are compared: signed values
   widened to an unsigned type compare by their bit patterns ((uint32_t)-1
   is above 0), a signed and an unsigned value widened to a signed type
   compare by their values.  From a random program of the differential
   test.
RUN: %runc %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int16_t a[3] = {-1, 5, -32768};
volatile int16_t b[3] = {0, -2, 32767};
volatile uint16_t u[3] = {65535u, 0, 40000u};
volatile uint8_t r[3][6];

int main(void)
{
    uint8_t i;
    for (i = 0; i < 3; i++) {
        int16_t x = a[i], y = b[i];
        uint16_t z = u[i];
        r[i][0] = (uint32_t)x >= (uint32_t)y;
        r[i][1] = (uint32_t)x < (uint32_t)y;
        r[i][2] = (uint32_t)x == (uint32_t)z;
        r[i][3] = (int32_t)x < (int32_t)z;
        r[i][4] = (int32_t)x >= (int32_t)y;
        r[i][5] = (uint32_t)x > (uint32_t)z;
    }
    STOP();
}
