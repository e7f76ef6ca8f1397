/* Bit fields in wider expressions: fields of two structures reached
   through two pointers compared, added and copied; array elements indexed
   by variables and by a field; fields multiplied, divided, negated,
   complemented and shifted by a variable count; a field as a switch
   value, a call argument, a return value, a loop counter and a table
   index; conditions stored into one-bit fields; structures with
   initialised fields, a structure inside a structure, a union of fields
   and structures with fields passed and returned by value.  The structures' bytes are compared: their fields fill whole
   bytes, so the host lays them out as the target does.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r w arr init outer
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct bf {
    unsigned a : 1;
    unsigned b : 7;
    unsigned c : 8;
    unsigned d : 3;
    unsigned e : 5;
};

struct inner {
    unsigned char lo : 4;
    unsigned char hi : 4;
};

struct outer {
    uint8_t tag;
    struct inner in[2];
    unsigned flag : 1;
    unsigned level : 6;
};

union mix {
    uint8_t whole;
    struct inner parts;
};

struct bf arr[4];
struct bf init = {1, 90, 201, 6, 25};
struct outer outer = {7, {{3, 12}, {15, 1}}, 1, 40};
volatile uint8_t r[48];
volatile uint16_t w[4];
volatile uint8_t k = 2;
const uint8_t tab[8] = {11, 12, 13, 14, 15, 16, 17, 18};

static uint8_t two(uint8_t x, uint8_t y)
{
    return (uint8_t)(x * 3 + y);
}

static uint8_t getb(const struct bf *p)
{
    return p->b;
}

static void pair(struct bf *p, struct bf *q)
{
    r[0] = p->b == q->b;
    r[1] = p->b < q->e;
    if (p->d != q->d)
        r[2] = 1;
    r[3] = p->b + q->c;
    p->e = q->e;
    q->b = p->c;
}

static void arith(struct bf *p)
{
    p->b = p->b * 3;
    r[4] = p->b;
    p->b = p->b / 3;
    r[5] = p->b;
    p->b = -p->b;
    p->e = ~p->e;
    r[6] = p->b;
    r[7] = p->e;
    p->b >>= k;
    p->e <<= k;
    r[8] = p->b;
    r[9] = p->e;
    p->b *= 3;
    p->e /= 2;
    p->c %= 7;
    r[10] = p->b;
    r[11] = p->e;
    r[12] = p->c;
    /* assignments used as values: the field's value after the store */
    r[34] = (p->e = 39);
    r[35] = (p->e |= 3);
    r[36] = (p->b <<= 1);
    r[37] = (p->b &= 0x35);
    r[38] = (p->e += k);
    r[39] = (p->d = k) + (p->a = 1);
}

static void uses(struct bf *p)
{
    switch (p->d) {
    case 1:
        r[13] = 1;
        break;
    case 5:
        r[13] = 2;
        break;
    default:
        r[13] = 3;
    }
    p->b = arr[p->d & 3].c;
    r[14] = p->b;
    r[15] = getb(p);
    r[16] = two(p->b, p->e);
    r[17] = tab[p->d];
    p->a = p->b > 50;
    r[18] = p->a;
    p->a = p->e == 31;
    r[19] = p->a;
    p->e = p->b & 0x1F;
    p->d = p->e >> 2;
    r[20] = p->e;
    r[21] = p->d;
    r[22] = 0;
    while (p->d) {
        p->d--;
        r[22]++;
    }
    {
        uint16_t v = p->c;
        v <<= 4;
        w[0] = v;
        p->c = v;
        w[1] = p->c;
    }
}

/* structures with fields passed and returned by value */
static uint8_t byvalue(struct bf s)
{
    s.e += 3;
    s.a = !s.a;
    return s.b + s.e + s.a;
}

static struct bf made(uint8_t v)
{
    struct bf s;
    s.a = 1;
    s.b = v;
    s.c = v + 1;
    s.d = 2;
    s.e = v;
    return s;
}

int main(void)
{
    uint8_t i = 1, j = 2;
    union mix m;

    arr[0].b = 60;
    arr[0].c = 33;
    arr[0].d = 5;
    arr[0].e = 17;
    arr[1].b = 60;
    arr[1].c = 250;
    arr[1].d = 2;
    arr[1].e = 30;
    arr[2].b = 77;
    arr[2].c = 99;
    arr[2].d = 7;
    arr[5 - 2].c = 140;
    pair(&arr[0], &arr[1]);
    arr[i].b = arr[j].b;
    arr[j].d = arr[i].d + arr[j].d;
    arith(&arr[2]);
    uses(&arr[0]);
    uses(&arr[2]);
    w[2] = init.a + init.b + init.c + init.d + init.e;
    init.c += init.e;
    outer.in[i].hi = outer.in[0].lo + outer.in[1].lo;
    outer.level -= outer.in[1].hi;
    outer.flag = !outer.flag;
    r[30] = outer.tag + outer.in[0].hi;
    m.whole = 0xA5;
    m.parts.hi = 3;
    r[31] = m.whole;
    r[32] = m.parts.lo;
    r[33] = byvalue(init);
    arr[3] = made(11);
    STOP();
}
