/* Array elements reached with an index that runs downwards (v[5 - i])
   and with a negative signed index: once the constant part is taken out,
   what is added to the address is negative, and the arrays lie beyond the
   first 256 bytes, so that the address has a high byte to borrow from.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: bytes words recs neg
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct rec {
    uint8_t tag;
    uint16_t val;
    uint8_t pad;
};

volatile uint8_t big[300];
volatile uint8_t src8[6] = {1, 2, 3, 4, 5, 6};
volatile uint16_t src16[4] = {1000, 2000, 3000, 4000};
volatile uint8_t bytes[6];
volatile uint16_t words[4];
volatile struct rec srcrec[4] = {{1, 100, 0}, {2, 200, 0}, {3, 300, 0}, {4, 400, 0}};
volatile uint16_t recs[4];
volatile uint8_t neg[4];

int main(void)
{
    uint8_t i;
    int8_t k;
    big[299] = 1;
    for (i = 0; i < 6; i++)
        bytes[i] = src8[5 - i];
    for (i = 0; i < 4; i++) {
        words[i] = src16[3 - i];
        recs[i] = srcrec[3 - i].val + srcrec[3 - i].tag;
    }
    for (k = -1; k >= -4; k--)
        neg[-k - 1] = src8[k + 5];
    STOP();
}
