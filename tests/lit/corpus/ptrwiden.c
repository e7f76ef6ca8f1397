/* Pointers assigned to wider pointers: the upper bytes come from the
   kind of the source.  On the 18F4X128 a table at an absolute address
   above 64K makes the pointers that reach it three bytes wide: a one-byte
   pointer into the small constants (two bytes without optimisation)
   widened into one gets the upper bytes of the constants' psect, a null
   one stays null; a one-byte pointer into the access RAM widened into a
   two-byte pointer that also reaches banked RAM gets the high byte 0; a
   small-constant pointer widened into a pointer that reaches both
   memories is read through the RAM test.  Each pointer is then read.
RUN: %runc --chip=18F4X128 %s
RUN: %runc-O0 --chip=18F4X128 %s
RESULT: r n
*/
#include <stdint.h>
#include "Inputs/absat.h"
#include "Inputs/stop.h"

const uint8_t hi[4] AT(0x12000) = {1, 2, 3, 4};
const uint8_t tab[4] = {5, 6, 7, 8};
uint8_t acc[2] = {9, 10};
uint8_t big[300] = {11, 12};
const uint8_t *c1;
const uint8_t *c3;
const uint8_t *m2;
uint8_t *b1;
uint8_t *w2;
volatile uint8_t r[12];
volatile uint8_t n[4];
volatile uint8_t which = 1;

int main(void)
{
    uint8_t i;
    c1 = which ? tab + 1 : tab + 2;
    c3 = which ? hi : tab;
    r[0] = *c3;
    r[1] = c3[2];
    c3 = c1;
    r[2] = *c3;
    r[3] = c3[2];
    b1 = which ? acc : acc + 1;
    w2 = which ? big : big + 1;
    r[4] = *w2;
    w2 = b1;
    r[5] = w2[1];
    m2 = which ? (const uint8_t *)acc : tab;
    r[6] = *m2;
    m2 = c1;
    r[7] = m2[1];
    for (i = 0; i < 2; i++) {
        c1 = i ? (const uint8_t *)0 : tab + 3;
        c3 = c1;
        n[i] = c3 == 0;
        b1 = i ? acc + 1 : (uint8_t *)0;
        w2 = b1;
        n[i + 2] = w2 != 0;
    }
    r[8] = c3 == 0;
    STOP();
}
