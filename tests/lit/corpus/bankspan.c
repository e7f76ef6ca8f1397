/* Objects larger than a bank, reached by name with constant offsets: a
   word array whose elements run across a bank boundary (one element has a
   byte on each side) and a byte array as large.  Each byte stored or read
   must select its own bank.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks; on the
   18F4X128 the large arrays lie above 0x1000, out of the two-word movff's
   reach.
RUN: %runc %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: v big copy sum
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t big[301];
volatile uint16_t v[200];
volatile uint16_t copy[4];
volatile uint16_t sum;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 200; i++)
        v[i] = i;
    v[0] = 7;
    v[30] = 0x1234;
    v[31] = 0x5678;
    v[127] = 0x9ABC;
    v[128] = 0xDEF0;
    v[199] = 0x4321;
    v[30] += 0x0101;
    v[129] -= 2;
    big[0] = 1;
    big[255] = 2;
    big[256] = 3;
    big[300] = 4;
    copy[0] = v[30];
    copy[1] = v[31];
    copy[2] = v[128];
    copy[3] = v[0];
    sum = v[30] + v[128] + big[255] + big[256];
    STOP();
}
