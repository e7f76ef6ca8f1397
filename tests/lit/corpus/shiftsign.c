/* Signed bytes widened to 16 bits and shifted: to an unsigned word the
   sign bits are shifted down from the high byte ((uint16_t)c >> 3 with c
   negative is 0x1Fxx), to a signed word they are kept; counts constant
   and in variables, and words shifted in place by variable counts.
RUN: %runc %s
RESULT: u s w
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int8_t in[3] = {-100, -1, 77};
volatile uint8_t count[3] = {1, 3, 7};
volatile uint16_t u[3][6];
volatile int16_t s[3][3];
volatile uint16_t w[3][3];

int main(void)
{
    uint8_t i;
    for (i = 0; i < 3; i++) {
        int8_t c = in[i];
        uint8_t k = count[i];
        uint16_t x;
        int16_t y;
        u[i][0] = (uint16_t)c >> 1;
        u[i][1] = (uint16_t)c >> 3;
        u[i][2] = (uint16_t)c >> 7;
        u[i][3] = (uint16_t)c >> 8;
        u[i][4] = (uint16_t)c >> 9;
        u[i][5] = (uint16_t)c >> k;
        s[i][0] = (int16_t)c >> 1;
        s[i][1] = (int16_t)c >> 7;
        s[i][2] = (int16_t)c >> k;
        x = 0x8421u + i;
        x >>= k;
        w[i][0] = x;
        x = 0x8421u + i;
        x <<= k;
        w[i][1] = x;
        y = (int16_t)(-30000 + i);
        y >>= k;
        w[i][2] = (uint16_t)y;
    }
    STOP();
}
