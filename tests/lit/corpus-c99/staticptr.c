/* Stores through pointers that only a static initialiser gives a target:
   a static pointer to an element, a constant pointer, a constant table of
   pointers indexed at run time, a pointer member of a structure, of a
   union and of a constant table of structures, a pointer to a pointer, a
   pointer returned from a constant table or from a static pointer, a
   constant table of pointers to structures, a static pointer in a
   function, and pointers into the middle of an object (a member's address,
   an element past the one named, a byte of a wider object).  The pointer
   analysis must see each of those targets, and a pointer into an object
   is no pointer to its start; a store it does not see is lost.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: part b vals more
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t part[5];
volatile uint16_t b[3];
volatile uint16_t vals[6];
volatile uint16_t more[8];
uint16_t a, x, y, z;
uint8_t small[4];
uint16_t arr[5], word = 0x0102, viaget;
struct rec {
    uint8_t a, b;
    uint16_t w;
} s1, s2;
union cell {
    uint16_t *p;
    uint16_t v;
};
static union cell cell = {&arr[0]};
static uint16_t *pa = arr + 2;
static uint16_t *pb = &arr[1] + 3;
static uint8_t *pm = &s1.b;
static uint8_t *hb = (uint8_t *)&word + 1;
static struct rec *const recs[2] = {&s1, &s2};
static uint16_t *pv = &viaget;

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
static uint16_t *viaStatic(void) { return pv; }
static void local(void)
{
    static uint16_t *lp = &arr[0];
    *lp += 100;
}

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
    *cell.p = 1;
    *pa = 2;
    *pb = 3;
    *pm = 4;
    *hb = 0x12;
    recs[one]->w = 5;
    recs[0]->a = 6;
    *viaStatic() = 7;
    local();
    more[0] = arr[0];
    more[1] = arr[2];
    more[2] = arr[4];
    more[3] = s1.b;
    more[4] = word;
    more[5] = s2.w;
    more[6] = s1.a;
    more[7] = viaget;
    STOP();
}
