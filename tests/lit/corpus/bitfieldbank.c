/* Bit fields of structures that lie outside the access bank, in an array
   that spans two banks: constant stores bit by bit, one-bit fields as
   conditions and negated, compound assignments, assignments used as
   values and a field shifted into another, each with the bank of its
   byte selected.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct bf {
    unsigned a : 1;
    unsigned b : 7;
    unsigned c : 3;
    unsigned d : 5;
};

/* the filler takes the access bank and the first bank; big spans the next
   two */
volatile uint8_t fill[300];
struct bf big[130];
volatile uint8_t r[12];
volatile uint8_t k = 3;

int main(void)
{
    fill[0] = 1;
    fill[299] = 2;
    big[0].a = 1;
    big[0].b = 77;
    big[0].c = 5;
    big[0].d = 20;
    big[129].a = 0;
    big[129].b = 3;
    if (big[0].a)
        r[0] = 1;
    if (!big[129].a)
        r[1] = 2;
    r[2] = !big[0].a + 2 * !big[129].a;
    big[0].b += k;
    big[0].d -= k;
    big[0].c = big[0].c + big[129].b;
    big[129].a = !big[129].a;
    r[3] = big[0].b;
    r[4] = big[0].d;
    r[5] = big[0].c;
    r[6] = big[129].a;
    r[7] = ++big[0].c;
    r[8] = (big[0].d = k);
    r[9] = big[0].b++;
    r[10] = big[0].b;
    big[129].d = big[0].d << 1;
    r[11] = big[129].d;
    STOP();
}
