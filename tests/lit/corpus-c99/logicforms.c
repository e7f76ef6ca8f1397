/* Conditions as values: a condition compared with a condition or with a
   byte; && and || with a constant operand as values of every width,
   stored by name and through pointers and combined with &; sequences in
   arguments (a store, then the argument, or the value of an assignment
   through a pointer); a branch on a sequence whose last part is a compound
   assignment through a pointer with a call's result.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r w q
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile int64_t v = 9;
volatile int32_t vg = 3;
uint32_t a1[2], a2[2];
uint8_t c = 1;
int16_t g54[2] = {0, 4};
volatile uint32_t w;
volatile uint64_t q;
volatile uint16_t r;

static int32_t add(int32_t a, int32_t b) { return a + b; }
static uint32_t mul(uint32_t a, uint32_t b) { return a * b; }
static uint64_t mod(uint64_t a, uint64_t b) { return b ? a % b : a; }
static int32_t dv(int32_t a, int32_t b) { return b ? a / b : a; }

static int32_t conditions(uint32_t *p, uint32_t *s, uint16_t k)
{
    int32_t l, m, n;
    void **pp = (void **)&p;
    l = ((v != 7) != (p == s));
    m = (c != (pp != 0));
    n = ((k == 3) == (c == 1)) + (c == (k != 0));
    return l + 2 * m + 4 * n;
}

static uint16_t constants(int32_t a, uint32_t *p, int32_t *t)
{
    int32_t l;
    uint32_t u;
    uint64_t x;
    uint8_t b;
    l = (g54[1] || 0x54D7L);
    u = (a || 0) + (a && 1) * 2;
    x = (uint64_t)(a && 0) + ((g54[0] || 7) << 4);
    b = (uint8_t)((a || 3) & (g54[1] && 9));
    *p = (*p & ((a != 2) || 1)) + 16;
    *t = (1 & (a || 4)) + (((l = (g54[0] || 5)) || 0x8C701A78B9F14CE7LL) ^ a);
    return (uint16_t)(l + u * 2 + (uint16_t)x * 8 + b * 64);
}

static uint32_t arguments(int32_t p5)
{
    int32_t l74[4] = {1, 2, 3, 4};
    int32_t l78 = 0, l98 = 6;
    int32_t *p78 = &l78;
    uint32_t l44 = 2, l40 = 8;
    uint32_t *p44 = &l44;
    uint32_t x;
    x = (uint32_t)add((l74[3] = l98, *p78 = 1), 1);
    x += mul((*p44 = (uint32_t)vg, (*p44 |= 16, *p44 |= l40)), 3);
    q = mod(p5 != 0, 7) + mod((l74[0] = 9, l74[0] + l74[3]), 4);
    return x + (uint32_t)l74[3] + (uint32_t)l78 * 256 + l44 * 65536;
}

static uint16_t branch(uint8_t p20, int64_t *p107, int32_t *p38)
{
    uint16_t x = 0;
    if (p20 || (*p38 &= 0x0F0F, (*p107 ^= dv(vg, 2)) != 0)) x = 1;
    return x + (uint16_t)*p107 * 2 + (uint16_t)*p38 * 16;
}

int main(void)
{
    int32_t t = 0, p38 = 0x1234;
    int64_t l90 = 5;
    r = (uint16_t)(conditions(&a1[0], &a2[0], 3) + 8 * conditions(&a1[0], &a1[0], 0));
    a1[1] = 0x77;
    r ^= constants(2, &a1[1], &t) + (uint16_t)t * 512;
    w = arguments(5);
    r += branch(0, &l90, &p38);
    STOP();
}
