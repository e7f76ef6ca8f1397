/* A switch on a byte with dense cases 0..9 and a default, as a jump table
   would serve it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: out
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t out[12];

static uint8_t code(uint8_t v)
{
    switch (v) {
    case 0: return 11;
    case 1: return 22;
    case 2: return 33;
    case 3: return 44;
    case 4: return 55;
    case 5: return 66;
    case 6: return 77;
    case 7: return 88;
    case 8: return 99;
    case 9: return 111;
    default: return 250;
    }
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 12; i++)
        out[i] = code(i);
    STOP();
}
