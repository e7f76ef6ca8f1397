/* A switch on a 16-bit value with sparse cases far apart, negative ones
   among them, and no default.
RUN: %runc %s
RESULT: out
*/
#include <stdint.h>
#include "Inputs/stop.h"

int16_t in[8];
volatile uint8_t out[8];

int main(void)
{
    uint8_t i;
    in[0] = 1; in[1] = 1000; in[2] = -5; in[3] = 30000;
    in[4] = 2; in[5] = 256; in[6] = -32000; in[7] = 999;
    for (i = 0; i < 8; i++) {
        out[i] = 0;
        switch (in[i]) {
        case 1: out[i] = 1; break;
        case 256: out[i] = 2; break;
        case 1000: out[i] = 3; break;
        case -5: out[i] = 4; break;
        case 30000: out[i] = 5; break;
        case -32000: out[i] = 6; break;
        }
    }
    STOP();
}
