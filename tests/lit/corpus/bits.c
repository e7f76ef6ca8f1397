/* Bit manipulation: population count, parity, bit reversal and the
   highest set bit of 8- and 16-bit values.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: pop par rev high
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t in[6];
volatile uint8_t pop[6], par[6], rev[6];
volatile int8_t high[6];

int main(void)
{
    uint8_t i, b, v, r;
    in[0] = 0; in[1] = 1; in[2] = 0x80; in[3] = 0xFF; in[4] = 0x5A; in[5] = 0x37;
    for (i = 0; i < 6; i++) {
        v = in[i];
        pop[i] = 0;
        r = 0;
        high[i] = -1;
        for (b = 0; b < 8; b++) {
            if (v & (1 << b)) {
                pop[i]++;
                high[i] = b;
            }
            r = (uint8_t)(r << 1) | ((v >> b) & 1);
        }
        par[i] = pop[i] & 1;
        rev[i] = r;
    }
    STOP();
}
