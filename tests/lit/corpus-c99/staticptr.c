/* Stores through pointers that only a static initialiser gives a target:
   a static pointer to an element, a constant pointer, a constant table of
   pointers indexed at run time, a pointer member of a structure and of a
   constant table of structures, a pointer to a pointer, and a pointer
   returned from a constant table.  The pointer analysis must see each of
   those targets; a store it does not see is lost.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: part b vals
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t part[5];
volatile uint16_t b[3];
volatile uint16_t vals[6];
uint16_t a, x, y, z;
uint8_t small[4];

static uint16_t *pg = (uint16_t *)&part[3];
static uint16_t *const pc = (uint16_t *)&part[1];
static uint16_t *const tab[3] = {&a, (uint16_t *)&b[1], &z};
struct holder {
    uint16_t *p;
    uint8_t k;
};
static struct holder h = {&x, 3};
static const struct holder hc[2] = {{&y, 1}, {(uint16_t *)&b[2], 2}};
static uint16_t *p1 = (uint16_t *)&part[4];
static uint16_t **pp = &p1;
static uint8_t *const bytes[2] = {&small[1], &small[3]};

static uint16_t *pick(uint8_t i) { return tab[i]; }

volatile uint8_t one = 1;

int main(void)
{
    *pg = 77;
    *pc += 5;
    *tab[one] = 6;
    *pick(0) = 7;
    *pick((uint8_t)(one + 1)) = 0x1234;
    *h.p = 8;
    *hc[one].p = 9;
    *hc[0].p = (uint16_t)(10 + hc[0].k + h.k);
    **pp = 11;
    *bytes[one] = 0xA5;
    *bytes[0] = (uint8_t)(*bytes[one] + 1);
    vals[0] = a;
    vals[1] = x;
    vals[2] = y;
    vals[3] = z;
    vals[4] = (uint16_t)(small[1] + small[3]);
    vals[5] = *pg;
    STOP();
}
