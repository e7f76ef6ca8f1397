/* A pointer in the frame of a reentrant function given the value of a
   one-byte pointer into the small constants and of a pointer to RAM: the
   frame pointer reaches both memories and is two bytes wide, so the
   one-byte pointer gets the page of the constants, a null one stays null.
RUN: %runc --driver-option=--stack=reentrant %s
RESULT: r n
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t tab[4] = {1, 2, 3, 4};
uint8_t big[300] = {7, 8, 9};
const uint8_t *c1;
uint8_t *d2;
const uint8_t *g2;
volatile uint8_t r[4];
volatile uint8_t n[2];
volatile uint8_t which = 1;

void keep(uint8_t k)
{
    const uint8_t *p;
    p = c1;
    if (k)
        p = d2;
    g2 = p;
}

int main(void)
{
    c1 = which ? tab + 1 : tab + 2;
    d2 = which ? big + 2 : big;
    keep(0);
    r[0] = *g2;
    r[1] = g2[2];
    keep(which);
    r[2] = *g2;
    c1 = which ? (const uint8_t *)0 : tab;
    keep(0);
    n[0] = g2 == 0;
    c1 = which ? tab : (const uint8_t *)0;
    keep(0);
    n[1] = g2 != 0;
    r[3] = *g2;
    STOP();
}
