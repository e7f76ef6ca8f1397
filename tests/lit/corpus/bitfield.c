/* Bit-field members: reads, stores and compound assignments of fields of
   1 to 8 bits in a global structure, a local one and through a pointer;
   single bits set, cleared and toggled, fields shifted in place, fields whose stores wrap, and a
   field's value in a condition and in arithmetic.  The fields' values are
   compared, not the structures' bytes: the host lays fields out in its own
   units.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: out cnt
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct flags {
    unsigned a : 1;
    unsigned b : 3;
    unsigned c : 4;
    unsigned d : 5;
    unsigned e : 7;
    unsigned w : 8;
    unsigned s : 2;
    unsigned t : 6;
};

volatile struct flags g;
volatile uint16_t out[12];
volatile uint8_t cnt;

static void bump(struct flags *p, uint8_t k)
{
    p->b += k;
    p->c -= 1;
    p->d |= 0x11;
    p->e ^= 0x55;
    p->w += 0x9B;
    p->s = 3;
    p->t -= k;
    p->d >>= 2;
    p->b <<= 1;
}

int main(void)
{
    struct flags l;
    uint8_t i;
    g.a = 1;
    g.b = 5;
    g.c = 9;
    g.d = 30;
    g.e = 100;
    g.w = 0xBC;
    g.s = 2;
    g.t = 31;
    g.b += 2;
    g.c |= 6;
    g.w -= 0x00F;
    g.a ^= 1;
    g.e >>= 1;
    g.c <<= 2;
    l = g;
    bump(&l, 3);
    out[0] = l.b;
    out[1] = l.c;
    out[2] = l.d;
    out[3] = l.e;
    out[4] = l.w;
    out[5] = l.a;
    out[6] = g.b + g.c;
    out[7] = g.w >> 4;
    out[8] = l.s;
    out[9] = l.t;
    out[10] = g.s;
    out[11] = g.t + l.t;
    cnt = 0;
    for (i = 0; i < 20; i++) {
        g.d = i;
        if (g.d & 1)
            cnt++;
        if (l.s == 3)
            cnt += 2;
    }
    STOP();
}
