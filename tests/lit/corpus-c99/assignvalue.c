/* The value of an assignment used in an expression: through a local
   pointer, through a pointer to a pointer, to an element of an array of
   words and of longs, to a member through a pointer, a compound one, in a
   condition.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r1 r2 r3 r4 r5 r6 r7
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

uint16_t g;
int16_t gi;
uint16_t a[3];
int32_t la[3];
struct M { uint8_t b; int32_t l; } m;
volatile uint16_t r1, r2, r3, r4, r5, r6, r7;

int main(void)
{
    uint16_t *p = &g;
    int16_t *q = &gi;
    int16_t **pp = &q;
    struct M *pm = &m;
    uint16_t x;
    int32_t y;
    r1 = (*p = 4);
    r2 = ((*pp = &gi) == &gi) + (uint16_t)(**pp = -3);
    x = (a[2] = 7);
    r3 = x + a[2];
    y = (la[1] = -100000L);
    r4 = (uint16_t)(y >> 8) + (uint16_t)la[1];
    r5 = (uint16_t)(pm->l = 0x12345L) + (pm->b = 9);
    r6 = (*p += 6) + g;
    if ((*q = 5) != 0)
        r7 = (uint16_t)gi;
    STOP();
}
