/* Call results as operands of bigger expressions: byte results shifted
   and or-ed together, results as shift counts, results compared with
   results, results tested in conditions, used as array indexes and pointer
   offsets, added into wider objects, members of returned structures, and
   results of calls through a function pointer.  Each result must survive
   the calls made after it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: pair quad shl shr sar wshl wshr wsar shcall cmps conds idx ptr acc16 acc32 memb fpv
*/
#include <stdint.h>
#include "Inputs/stop.h"

typedef struct {
    uint8_t tag;
    uint16_t word;
    uint32_t wide;
} rec_t;

volatile uint16_t pair;
volatile uint32_t quad;
volatile uint8_t shl, shr;
volatile int8_t sar;
volatile uint16_t wshl, wshr;
volatile int16_t wsar;
volatile uint16_t shcall;
volatile uint8_t cmps, conds, idx, ptr;
volatile uint16_t acc16;
volatile uint32_t acc32;
volatile uint32_t memb;
volatile uint16_t fpv;

volatile uint8_t a = 3, b = 5;
volatile uint16_t w = 0x1234;
volatile int16_t sw = -1000;
volatile int8_t sb = -100;
uint8_t table[8] = {11, 22, 33, 44, 55, 66, 77, 88};
uint8_t *volatile cursor = table;

#include "Inputs/callfuncs.h"

static uint32_t fl(uint32_t x)
{
    return x * 3 + 1;
}

static rec_t make(uint8_t x)
{
    rec_t r;
    r.tag = x;
    r.word = x * 100;
    r.wide = x * 100000UL;
    return r;
}

static uint8_t (*fp)(uint8_t) = g;

int main(void)
{
    pair = (f(1) << 8) | f(2);
    quad = (uint32_t)f(a) << 24 | (uint32_t)f(b) << 16 | g(a) << 8 | f(b);

    shl = 1 << low2(a);
    shr = 0x80 >> low2(b);
    sar = sb >> low2(a);
    wshl = w << low2(a);
    wshr = w >> low2(b);
    wsar = sw >> low2(a);
    shcall = fw(a) << low2(b);

    cmps = (f(a) < g(b)) | (f(a) == g(b)) << 1 | (fw(a) > fw(b)) << 2 | (g(a) != f(b)) << 3;
    cmps |= ((fw(a) > fw(b)) | (fl(a) != fl(b))) << 4;
    cmps |= ((a < b) | (f(a) == b)) << 5;
    cmps |= ((a == 3) == (f(a) == 22)) << 6;
    cmps |= ((a == 4) ^ (g(b) == 0x5f)) << 7;

    conds = 0;
    if (f(a) & 0x80)
        conds |= 1;
    if (g(b) & 0x40)
        conds |= 2;
    if (f(a) < g(b))
        conds |= 4;
    if (fw(a) != fw(b))
        conds |= 8;
    if ((f(a) < g(b)) | (f(b) == g(a)))
        conds |= 16;
    if (!((f(a) > g(b)) & (f(b) != g(a))))
        conds |= 32;

    idx = table[low2(a)] + table[low2(b) + 4];
    table[low2(b)] = f(a);
    table[low2(a) + 4] += g(b);
    idx += table[1] + table[7];
    ptr = *(cursor + low2(a)) + cursor[low2(b)];

    acc16 = 1000;
    acc16 += f(a);
    acc16 -= g(b);
    acc32 = 100000;
    acc32 += f(a);
    acc32 -= fw(b);
    acc32 += fl(w);

    memb = make(a).wide + make(b).word + make(a).tag;
    fpv = (fp(a) << 8) | fp(b);
    fpv += fp(a) * 2;
    STOP();
}
