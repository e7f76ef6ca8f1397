/* Pointers of different kinds meeting: a pointer into the access RAM
   compared with one into any bank or into program memory, as a condition
   and as a value; the address of a volatile array's element compared with
   a pointer to a constant; a pointer that can only be null stored into a
   one-byte pointer through a pointer; a local array of pointers initialised
   and then changed through a pointer; tables of pointers initialised with
   addresses of constants and of a union's member; a structure with a
   volatile member read for its read alone; an argument assigned through a
   pointer and combined in the same argument.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

int32_t g9 = 9;
int32_t big[40];
const int32_t c9 = 5;
int32_t *g15a = &g9, *g15b = &g9;
int32_t **g15 = &g15a;
volatile int32_t g5[2][3] = {{1, 2, 3}, {4, 5, 6}};
const int32_t g13 = 13;
union U2 { int32_t f0; int16_t f1; };
volatile union U2 g3;
static int32_t *volatile gp = (int32_t *)&g3.f0;
const int32_t cs[2] = {5, 6};
int32_t ds[2] = {7, 8};
static const int32_t *table[3] = {&cs[0], &cs[1], &ds[1]};
struct S1 { int32_t f0; volatile int16_t f1; };
const struct S1 s1[2] = {{1, 2}, {3, 4}};
uint32_t g6 = 0x30;
volatile uint16_t r;

static uint32_t shl(uint32_t left, uint32_t right) { return left << (right & 7); }
static uint32_t sub(uint32_t a, uint32_t b) { return a - b; }

static uint16_t compare(void)
{
    int32_t l9 = 4;
    uint16_t x = 0;
    int32_t *volatile q = &big[3];
    const int32_t *volatile p = &c9;
    if (r == 1) g15 = &g15b;
    x += (*g15) != &l9;                      /* 1 */
    *g15 = &l9;
    x += 2 * ((*g15) == &l9);                /* 2 */
    x += 4 * (*g15 != &g9);                  /* 4 */
    if (p == q) x += 8;
    q = &g9;
    if (q != p) x += 16;                     /* 16 */
    if (p == &c9) x += 32;                   /* 32 */
    if (**g15 == 4) x += 64;                 /* 64 */
    return x;
}

static uint16_t kinds(void)
{
    const int32_t *const l2[2] = {(void *)0, (void *)0};
    const int32_t *l4[2] = {&g9, &g13};
    const int32_t **l3 = &l4[0];
    const int32_t **volatile l5 = &l4[0];
    const int32_t *l12 = &g13;
    uint32_t l14 = 3;
    uint16_t x = 0;
    *l3 = l2[1];
    x += l4[0] == 0;                         /* 1 */
    x += 2 * (*l4[1] == 13);                 /* 2 */
    l5[1] = l2[0];
    x += 4 * (l4[1] == 0);                   /* 4 */
    x += 8 * sub((&g5[1][0] != l12) <= l14, 1);   /* 0 */
    return x;
}

static void tables(void)
{
    g3.f0 = 9;
    r ^= (uint16_t)(*gp + *table[0] * 16 + *table[1] * 256 + *table[2] * 4096);
}

static uint16_t reads(void)
{
    const struct S1 *p = &s1[1];
    int32_t l28 = 0;
    int32_t *pl = &l28;
    uint16_t x;
    *p;
    x = (uint16_t)(s1[0], 7);
    x += (uint16_t)shl((*pl = (!0UL)) | g6, 2);  /* 0xC4 */
    return (uint16_t)(x + l28);              /* 7 + 0xC4 + 1 */
}

int main(void)
{
    r = compare();
    r += kinds() << 8;
    tables();
    r += reads();
    STOP();
}
