/* Structures copied whole: a chained assignment whose middle target is
   indexed by a pre-decrement, members of structures returned by value, a
   structure assigned through a local pointer and through a volatile one,
   a conditional between a structure and one returned by a call, two calls
   in one expression that each pass a structure of five bytes by value,
   and a constant five-byte structure copied.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: rchain rret rlocal rvol rcond rtwo rconst
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct S2 { uint8_t a, b; } ss[3];
struct P { int16_t a, b; };
struct S5 { int32_t a; uint8_t b; } g5 = {1, 2}, x5, y5;
struct S5 *volatile q5 = &y5;
struct C { int16_t a; uint8_t b; uint32_t c; } gc[2];
volatile uint8_t flag = 0;
struct F { uint8_t b; uint32_t c; } gf[2];
static const struct S5 k5 = {0x12345678L, 9};
volatile uint16_t rchain, rret, rlocal, rvol, rcond, rtwo, rconst;

static struct P pair(void)
{
    struct P p;
    p.a = 3;
    p.b = 4;
    return p;
}

static struct C make(int16_t a, uint8_t b)
{
    struct C c;
    c.a = a;
    c.b = b;
    c.c = 0;
    return c;
}

static uint8_t fold(struct F f) { return f.b; }

int main(void)
{
    uint8_t n = 2;
    ss[0].a = 7;
    ss[0].b = 8;
    ss[2] = ss[--n] = ss[0];
    rchain = ss[1].b + ss[2].a + n;
    rret = (uint16_t)(pair().a + pair().b);
    {
        struct S5 *q = &x5;
        *q = g5;
        rlocal = x5.b;
    }
    *q5 = g5;
    rvol = y5.b + (uint16_t)y5.a;
    gc[1] = make(1, 2);
    gc[0] = flag ? gc[1] : make(3, 4);
    rcond = (uint16_t)((gc[0].a << 8) | gc[0].b);
    gf[0].b = 3;
    gf[1].b = 4;
    rtwo = (uint16_t)(fold(gf[1]) * 10 + fold(gf[0]));
    x5 = k5;
    rconst = x5.b + (uint16_t)(x5.a >> 16);
    STOP();
}
