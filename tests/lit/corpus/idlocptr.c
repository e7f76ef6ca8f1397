/* A three-byte pointer that may point to the ID locations (0x200000) on
   the 18F1A32, whose program memory ends below 64K: a read through it
   leaves the table pointer's upper byte at 20h, so that a constant read
   after it must clear that byte again.  The ID locations themselves are
   not compared (the host build has no such memory).
RUN: %runc --chip=18F1A32 %s
RUN: %runc-O0 --chip=18F1A32 %s
RESULT: t
*/
#include <stdint.h>
#include "Inputs/absat.h"
#include "Inputs/stop.h"

const uint8_t idloc[2] AT(0x200000);
const uint8_t tab[4] = {1, 2, 3, 4};
const uint8_t *p3;
volatile uint8_t id[2];
volatile uint8_t t[3];
volatile uint8_t which = 1;

int main(void)
{
    p3 = which ? idloc : tab;
    id[0] = *p3;
    t[0] = tab[which];
    id[1] = p3[1];
    t[1] = tab[3];
    p3 = which ? tab + 2 : idloc;
    t[2] = *p3;
    STOP();
}
