/* Addresses of autos compared with addresses of globals, with null and
   with pointers into the same frame, many such statements in one
   reentrant function: the temporaries that an earlier lowering of the
   statements made, and no block names any more, take no room in the
   frame, so the frame stays within the reach of the frame pointer.
   Differences of addresses in one auto are known before the program
   runs.  Also a pointer to a pointer in a local array, stored through in
   a loop.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r loops
*/
#include <stdint.h>
#include "Inputs/stop.h"

int32_t g4;
int32_t ga[3][4];
uint8_t g8;
uint16_t g16;
static uint8_t g5;
static int32_t g6;
volatile uint16_t r;
volatile uint8_t loops;

static uint8_t compare(uint8_t a)
{
    int32_t l2[2][3];
    uint8_t b;
    uint16_t w;
    int32_t *p = &l2[1][2];
    l2[0][2] = a;
    l2[1][2] = 7;
    b = (uint8_t)(a + 1);
    w = a;
    r += (&l2[0][2] == &g4);
    r += (uint16_t)((&l2[1][1] != &g4) - 1);
    r += (&b == &g8);
    r += (&w == &g16);
    r += (&g16 == &w);
    r += (&l2[0][0] == &ga[1][2]);
    r += (p == &g4);
    r += (&l2[0][1] == p) * 2u;
    r += (p == &l2[1][2]) * 4u;
    if (&b == &g8)
        r += 10;
    r += (&l2[0][2] == (int32_t *)0) * 8u;
    r += (uint16_t)(&l2[1][2] - &l2[0][0]) * 32u;
    r += (uint16_t)((uint8_t *)&l2[1][0] - (uint8_t *)l2) * 64u;
    r += (uint16_t)(&b - &b);
    return (uint8_t)(l2[0][2] + b + w + (uint8_t)*p);
}

static void stores(void)
{
    for (g5 = 0; g5 <= 2; g5++) {
        int32_t *a[1];
        uint8_t k;
        for (k = 0; k <= 2; k++) {
            int32_t **pp = &a[0];
            *pp = &g6;
            loops++;
        }
    }
}

int main(void)
{
    int32_t l;
    l = 1;
    r = (&l == &g4);
    r += (uint16_t)((&l != &g4) - 1);
    r += compare(3);
    stores();
    STOP();
}
