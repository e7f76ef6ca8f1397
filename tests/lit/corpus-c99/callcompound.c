/* Compound assignments whose destination is reached through a call's
   result: every operator, on a byte, a word and a 32-bit member.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: rb rw rl
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct T { uint8_t a; int16_t w; uint32_t l; } t;
static struct T *next(void) { return &t; }
volatile uint8_t three = 3;
volatile uint16_t rb[4];
volatile int16_t rw[4];
volatile uint32_t rl[4];

int main(void)
{
    t.a = 12;
    next()->a ^= 0x05;
    next()->a <<= 2;
    rb[0] = t.a;
    next()->a += three;
    next()->a %= 7;
    rb[1] = t.a;
    next()->a |= 0x80;
    next()->a >>= three;
    rb[2] = t.a;
    next()->a *= three;
    next()->a -= 1;
    next()->a &= 0x3F;
    next()->a /= 2;
    rb[3] = t.a;
    t.w = -300;
    next()->w *= 7;
    rw[0] = t.w;
    next()->w /= three;
    rw[1] = t.w;
    next()->w %= 50;
    rw[2] = t.w;
    next()->w <<= three;
    next()->w ^= 0x1234;
    rw[3] = t.w;
    t.l = 0x12345678UL;
    next()->l *= three;
    rl[0] = t.l;
    next()->l /= 5;
    rl[1] = t.l;
    next()->l %= 1000;
    rl[2] = t.l;
    next()->l += 0xFFFFFFUL;
    next()->l >>= three;
    rl[3] = t.l;
    STOP();
}
