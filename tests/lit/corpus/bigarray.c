/* A 16-bit array too large for access RAM, indexed by an unsigned char:
   the element address is the array's two-byte address plus the widened
   index times two, with and without a constant offset (v[i - 1]).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: v x
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t v[130];
volatile uint16_t x;
volatile uint8_t n = 129;

int main(void)
{
    uint8_t i;
    for (i = 1; i < n; i++)
        v[i] = v[i - 1] + 1000;
    x = v[n - 1] ^ v[64];
    STOP();
}
