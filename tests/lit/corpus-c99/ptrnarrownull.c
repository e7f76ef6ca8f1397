/* A pointer that may only ever be null, and is volatile so that its reads
   stay, assigned to a one-byte pointer into the access RAM: the one-byte
   pointer takes the low byte.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r;
static int16_t *const volatile *const volatile none = (void *)0;
static int16_t cell = 0x1234;
static int16_t *const volatile one = &cell;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 3; i++) {
        int16_t *const volatile *volatile p = &one;
        r = (uint16_t)(r * 5u + **p);
        p = none;
        r += !p;
        if (p) r += 3;
    }
    STOP();
}
