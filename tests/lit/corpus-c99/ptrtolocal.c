/* A pointer to a local array of pointers, made and stored through inside
   nested loops: the pointer reaches only the access RAM and takes one
   byte, and every store into it writes that byte alone (a second byte
   would land on the loop counter beside it).  The array's pointers are
   then read back through it.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RESULT: outer inner got
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t outer, inner;
volatile int32_t got;
static uint8_t g5;
static int32_t g6 = 7, g7 = 100;

static void walk(void)
{
    for (g5 = 0; g5 <= 2; g5++) {
        int32_t *a[2];
        uint8_t k;
        a[1] = &g7;
        for (k = 0; k <= 2; k++) {
            int32_t **pp = &a[0];
            *pp = &g6;
            inner = (uint8_t)(inner + 1);
        }
        got += *a[0] + **(&a[0] + 1);
    }
}

int main(void)
{
    walk();
    outer = g5;
    STOP();
}
