/* Every class of data pointer at run time, each read through the same
   code by indexing with byte and word indexes (a negative one too),
   increment and decrement, comparison and difference, and a function
   called with several targets; pointers to structures and members,
   pointers to pointers, and pointers widened from one class to another.
   Which class a pointer gets follows from what it may point to, the
   constants' total size (FILL bytes of filler decide the constant model)
   and the device's program memory:
   - BANK0-8 (1 byte): a local or parameter that points only to near
     objects (the access RAM; a global pointer may also be null, and gets
     two bytes);
   - CODE-8 (1 byte): a pointer only to constants, the constants under
     254 bytes (the small model, "smallconst"); CODE-16 (2 bytes): the
     same with more constants that still fit below 64K above the RAM
     (FILL=300, "mediumconst"); CODE-24 (3 bytes): the same with the
     constants too many for that (FILL near 64K on the 18F4X128, some
     above 0xFFFF);
   - DATA-16 (2 bytes): a pointer to RAM outside the access bank (the
     200-byte buffer), or to it and to near objects;
   - MIXED-16 (2 bytes): a const char * or const struct * that reaches RAM
     and constants (RAM addresses lie below __ramtop, constants above);
     MIXED-24 (3 bytes, a data address marked 020h in the upper byte): the
     same when the constants may lie anywhere (the large model of the
     18F4X128 runs), and a const void * that may also be null on a device
     with 64K of program memory or more (two bytes on the 18F1A32, 32K);
     the mixed pointers are assigned from near, data, code and two-byte
     mixed pointers.
   Far pointers point to far objects, which live in external memory; none
   of these devices has any (such an object is error 1250).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-DFILL=300 %s
RUN: %runc-O0 --driver-option=-DFILL=300 %s
RUN: %runc --chip=18F1A32 --driver-option=-DFILL=300 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=-DFILL=0xFFE0 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xE000 %s
RESULT: rb rc rd rm rx rs rq rv
*/
#include <stdint.h>
#include "Inputs/stop.h"
#ifndef __ZV8
#define near
#endif
#ifndef FILL
#define FILL 4
#endif
/* constant data: FILL bytes of filler decide the constant model */
const uint8_t filler[FILL] = {1, 2, 3};
const uint8_t ctab[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const uint16_t cwords[4] = {0x1111, 0x2222, 0x3333, 0x4444};
const char cstr[] = "const";
struct pt { uint8_t x; uint16_t y; };
const struct pt cpts[2] = {{1, 0x101}, {2, 0x202}};
struct pt rpts[2] = {{3, 0x303}, {4, 0x404}};
near uint8_t nbuf[6];
near uint8_t nbuf2[4];
uint8_t rbuf[200];
uint16_t rwords[4] = {0x5555, 0x6666, 0x7777, 0x8888};
char rstr[6] = "ram";

volatile uint8_t k = 2, one = 1;
volatile uint16_t wk = 3;
volatile int8_t minus = -1;

volatile uint8_t rb[10];   /* BANK0-8 */
volatile uint8_t rc[12];   /* CODE pointers */
volatile uint8_t rd[10];   /* DATA-16 */
volatile uint8_t rm[10];   /* MIXED-16 */
volatile uint8_t rx[10];   /* MIXED-24 */
volatile uint16_t rs[6];   /* structures, members */
volatile uint8_t rq[7];    /* pointers to pointers */
volatile uint8_t rv[10];   /* conversions between the classes */

/* BANK0-8: locals and parameters that point only to near objects */
static uint8_t nsum(near uint8_t *p, uint8_t n)
{
    uint8_t s = 0;
    while (n--)
        s += *p++;
    return s;
}
static void near8(void)
{
    near uint8_t *p, *e;
    uint8_t i;
    for (i = 0; i < 6; i++)
        nbuf[i] = i + 40;
    nbuf2[0] = 7;
    p = k ? nbuf : nbuf2;
    e = p + 5;
    rb[0] = *p;
    rb[1] = p[k];
    rb[2] = p[wk];
    rb[3] = *--e;
    rb[4] = e - p;
    rb[5] = e > p;
    rb[6] = nsum(nbuf, 3);
    p++;
    rb[7] = *p;
    rb[8] = p == nbuf + 1;
    rb[9] = p[minus];
}

/* code pointers: pointers only to constants */
static uint8_t csum(const uint8_t *p, uint8_t n)
{
    uint8_t s = 0;
    while (n--)
        s += *p++;
    return s;
}
static void code(void)
{
    const uint8_t *p, *e;
    const uint16_t *w;
    p = k ? ctab : ctab + 1;
    e = p + 8;
    rc[0] = *p;
    rc[1] = p[k];
    rc[2] = p[wk];
    rc[3] = *--e;
    rc[4] = e - p;
    rc[5] = e > p;
    rc[6] = csum(ctab + 2, 3);
    p++;
    rc[7] = *p;
    rc[8] = p == ctab + 1;
    rc[9] = p[minus];
    w = cwords + one;
    rc[10] = (uint8_t)(*w >> 8);
    rc[11] = (uint8_t)w[wk - 1];
}

/* DATA-16: pointers to RAM in any bank */
static uint8_t dsum(uint8_t *p, uint8_t n)
{
    uint8_t s = 0;
    while (n--)
        s += *p++;
    return s;
}
static void data(void)
{
    uint8_t *p, *e;
    uint8_t i;
    for (i = 0; i < 12; i++)
        rbuf[i] = i * 7;
    p = k ? rbuf : rbuf + 1;
    e = p + 10;
    rd[0] = *p;
    rd[1] = p[k];
    rd[2] = p[wk];
    rd[3] = *--e;
    rd[4] = e - p;
    rd[5] = e > p;
    rd[6] = dsum(rbuf + 2, 3) + dsum(nbuf, 2);
    p++;
    *p += 3;
    rd[7] = *p;
    rd[8] = p == rbuf + 1;
    rd[9] = p[minus];
}

/* MIXED-16: a const char * that reaches RAM and constants */
static uint8_t mlen(const char *s)
{
    uint8_t n = 0;
    while (*s++)
        n++;
    return n;
}
static void mixed16(void)
{
    const char *p;
    const char *q;
    p = k ? rstr : cstr;
    q = one ? cstr : rstr;
    rm[0] = *p;
    rm[1] = *q;
    rm[2] = mlen(rstr) * 10 + mlen(cstr);
    rm[3] = p[one];
    rm[4] = q[wk];
    p++;
    rm[5] = *p;
    rm[6] = p != q;
    rm[7] = mlen(q + 1);
    rm[8] = mlen(p);
    rm[9] = q[minus + 2];
}

/* MIXED-24: a pointer to const void that reaches RAM, constants and null */
static uint8_t xbyte(const void *v, uint8_t i)
{
    if (v == 0)
        return 0xee;
    return ((const uint8_t *)v)[i];
}
static void mixed24(void)
{
    const void *v;
    rx[0] = xbyte(ctab, 2);
    rx[1] = xbyte(rbuf, 3);
    rx[2] = xbyte(0, 1);
    rx[3] = xbyte(rstr, k);
    rx[4] = xbyte(cstr, k);
    v = k ? (const void *)rbuf : (const void *)ctab;
    rx[5] = xbyte(v, 1);
    v = one == 1 ? (const void *)cwords : (const void *)rwords;
    rx[6] = xbyte(v, 1);
    rx[7] = v != 0;
}

/* structures and members through pointers */
static uint16_t ysum(const struct pt *p) { return p->y + p->x; }
static void structs(void)
{
    struct pt *p = &rpts[one];
    const struct pt *c = cpts + one;
    uint16_t *y = &rpts[0].y;
    rs[0] = p->y;
    rs[1] = c->y;
    rs[2] = ysum(rpts) + ysum(cpts + 1);
    *y += 5;
    rs[3] = rpts[0].y;
    p->x = 9;
    rs[4] = p[-1].x + rpts[1].x;
    rs[5] = (c - 1)->x;
}

/* pointers to pointers */
static void viaptr(uint8_t **pp, uint8_t v) { **pp = v; (*pp)++; }
static void ptrptr(void)
{
    uint8_t *p = rbuf;
    uint8_t **pp = &p;
    const uint8_t *tab[2];
    const uint8_t **tp = tab;
    viaptr(pp, 50);
    viaptr(&p, 51);
    rq[0] = rbuf[0];
    rq[1] = rbuf[1];
    rq[2] = p - rbuf;
    tab[0] = ctab + 3;
    tab[1] = ctab + 5;
    rq[3] = *tp[one];
    rq[4] = **tp;
    tp++;
    rq[5] = (*tp)[one];
    rq[6] = filler[one];
}

/* pointers of one class assigned to pointers of another: a 1-byte near
   pointer and a data pointer into a pointer to data, each of them and a
   pointer to constants into a mixed pointer and into a const void *, a
   mixed pointer into a const void * */
static void convs(void)
{
    near uint8_t *np = nbuf + one;
    const uint8_t *cp = ctab + one;
    uint8_t *dp = rbuf + one;
    const uint8_t *mp;
    const void *vp;
    rv[0] = *dp;
    dp = k ? (uint8_t *)np : dp;
    rv[1] = *dp;
    mp = np;
    rv[2] = *mp;
    mp = cp;
    rv[3] = mp[1];
    mp = dp;
    rv[4] = mp[1];
    vp = np;
    rv[5] = xbyte(vp, 0);
    vp = cp;
    rv[6] = xbyte(vp, 1);
    vp = dp;
    rv[7] = xbyte(vp, 2);
    mp = one ? cp : (const uint8_t *)dp;
    vp = mp;
    rv[8] = xbyte(vp, 0);
    mp = k ? (const uint8_t *)dp : cp;
    vp = mp;
    rv[9] = xbyte(vp, 1);
}

int main(void)
{
    near8();
    code();
    data();
    mixed16();
    mixed24();
    structs();
    ptrptr();
    convs();
    STOP();
}
