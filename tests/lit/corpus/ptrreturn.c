/* A function that returns a pointer to RAM or a one-byte pointer into the
   small constants: its result is two bytes wide, and the one-byte pointer
   gets the page of the constants, or stays null, on the way out, in the
   compiled stack's parameter area and in the software stack's result
   register; the same pointer passed as an argument that also takes RAM
   pointers, stored into the parameter area or pushed, and a one-byte
   pointer into the access RAM passed where RAM pointers of two bytes go
   (its high byte 0).
RUN: %runc %s
RUN: %runc --driver-option=--stack=reentrant %s
RESULT: r a
*/
#include <stdint.h>
#include "Inputs/stop.h"
const uint8_t tab[4] = {1, 2, 3, 4};
uint8_t big[300] = {7, 8, 9};
uint8_t acc[2] = {11, 12};
const uint8_t *c1;
uint8_t *d2;
uint8_t *b1 = acc + 1;
volatile uint8_t r[4], a[5];
volatile uint8_t which = 1;
const uint8_t *choose(uint8_t k)
{
    if (k)
        return d2;
    return c1;
}
uint8_t first(const uint8_t *p)
{
    return p != 0 ? *p : 0x55;
}
uint8_t second(uint8_t *p)
{
    return p[1];
}
int main(void)
{
    c1 = which ? tab + 1 : tab + 2;
    d2 = which ? big + 2 : big;
    r[0] = *choose(0);
    r[1] = *choose(1);
    r[2] = choose(0) == 0;
    c1 = 0;
    r[3] = choose(0) == 0;
    a[0] = first(c1);
    a[1] = first(d2);
    c1 = which ? tab + 3 : tab;
    a[2] = first(c1);
    b1 = which ? acc : acc + 1;
    a[3] = second(b1);
    a[4] = second(d2);
    STOP();
}
