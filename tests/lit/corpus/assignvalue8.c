/* The value of a byte assignment through a pointer or an indexed element
   used in an expression: r = (a[k] += 5), r = (p->m = v), r = ++a[k], and
   the other compound operators, with the index and the pointer known only
   at run time, in main and in a function whose locals are on the software
   stack.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r a sv t
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct s {
    uint8_t m, n;
};
uint8_t a[6];
struct s sv;
struct s *p;
uint8_t k, v;
volatile uint8_t r[16], t[8];

uint8_t through(struct s *q, uint8_t *e, uint8_t w)
{
    uint8_t x = (q->n = w);
    x += (*e += w);
    x ^= ++q->m;
    x += (e[1] |= 0x80);
    return x;
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 6; ++i)
        a[i] = (uint8_t)(i * 3 + 1);
    p = &sv;
    k = 2;
    v = 40;
    r[0] = (a[k] += 5);
    r[1] = (p->m = v);
    r[2] = ++a[k];
    r[3] = (p->n = 7);
    r[4] = (p->n -= 3);
    r[5] = --a[k + 1];
    r[6] = (a[k + 2] &= 0x0f);
    r[7] = (a[k - 1] |= 0x40);
    r[8] = (a[k] ^= v);
    r[9] = (a[k + 3] = v + 1) + 1;
    r[10] = (uint8_t)((p->m += a[k]) * 2);
    r[11] = (a[k] -= v);
    r[k + 10] = (a[k - 2] += v);
    if ((a[k] += 1) == 25)
        r[13] = 1;
    t[0] = through(p, &a[k], v);
    t[1] = through(&sv, &a[0], 200);
    STOP();
}
