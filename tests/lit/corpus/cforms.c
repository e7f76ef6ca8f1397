/* Forms of valid C that user code and generated programs hold: casts to
   void of any operand (side effects kept, values discarded), functions
   returning const and volatile values, functions defined with their name in
   parentheses, pointers initialised with the address of a member of an
   array element, calls nested fifty deep, "signed" alone as a type, and
   structures between "pack(push)" and "pack(pop)".  Built as C90 here and
   as C99 by corpus-c99/cforms.test.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: a b c d e f g h n r v w x y z ps pc
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct S {
    char a;
    int16_t m;
};
struct T {
    uint8_t n;
    struct S in[3];
};

#pragma pack(push)
#pragma pack(1)
struct P {
    signed s;
    unsigned char c;
    volatile signed v;
};
#pragma pack(pop)

struct S tab[3];
struct P pk = {-3, 7, 1000};
struct T outer;
int16_t *pm = &tab[1].m;
int16_t *pm0 = &tab[0].m;
char *pa = &tab[2].a;
int16_t *pn = &outer.in[2].m;
int16_t *ptrs[2] = {&tab[0].m, &outer.in[1].m};

volatile int16_t a, b, c, d, e, f, g, h, n, r, v, w, x, y, z, ps, pc;
static int16_t k;
static uint8_t bumps;

static uint8_t bump(void)
{
    return ++bumps;
}

static const unsigned char cret(void)
{
    return 200;
}

static volatile int16_t vret(int16_t x)
{
    return x * 3;
}

static int16_t *const pret(void)
{
    return &tab[1].m;
}

static int16_t(twice)(int16_t x)
{
    return x + x;
}

static int16_t((inc))(int16_t x)
{
    return x + 1;
}

static int16_t(older)(x) int16_t x;
{
    return x - 1;
}

int main(void)
{
    static int16_t *local = &tab[2].m;
    int16_t i = 5;
    struct S s;

    (void)i;
    (void)(k + 1);
    k = 7;
    a ? (void)bump() : (void)0;
    !a ? (void)bump() : (void)k;
    (void)k++;
    (void)(b = 9);
    (void)bump();
    a ? (void)1.5 : (void)bump();
    (void)sizeof bumps;
    (void)s;
    (void)tab;
    a = k;
    c = cret() + vret(2);
    d = twice(inc(20)) + older(4);
    *pm = 300;
    *pm0 = 11;
    *pa = 'x';
    *pn = -4;
    *ptrs[1] = 77;
    *local = 5;
    e = tab[1].m + tab[0].m;
    f = tab[2].a;
    g = (pm == &tab[1].m) + (pa == &tab[2].a) * 2 + (ptrs[0] == pm0) * 4;
    h = inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(
        inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(inc(
        inc(inc(inc(inc(inc(inc(0))))))))))))))))))))))))))))))))))))))))))))))))));
    n = outer.in[2].m;
    r = outer.in[1].m;
    v = bumps;
    w = tab[2].m;
    x = *pret();
    y = *ptrs[0];
    z = k;
    pk.v += pk.s;
    ps = pk.v;
    pc = pk.c + (signed)sizeof pk.c;
    STOP();
}
