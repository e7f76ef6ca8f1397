/* The value of an assignment of a constant local through a pointer,
   tested on the left of "||" deep in an expression: the block structure
   branches on that operand alone and the constant is folded into it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r acc1 acc2
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct S0 { int16_t f0; int32_t f1; uint16_t f2; };
struct S1 { volatile int32_t f0; struct S0 f2; uint32_t f3; };
static struct S1 g36 = {0, {1, 0, 65535u}, 3};
static uint16_t g33[3] = {7, 0, 0};
static int64_t g63 = 0x07B36282DC260345LL;
static uint16_t g18 = 3;
volatile int32_t acc1, acc2;
volatile uint16_t r;

static int32_t f(const struct S0 p, uint16_t rounds)
{
    int32_t acc = 0xA5DE3B0BL;
    int32_t m = 0xE6C4949FL;
    while (rounds--) {
        int32_t k = 0x623A55A4L;
        int16_t *q = &g36.f2.f0;
        int64_t *w = &g63;
        int32_t v = (p.f1 != ((((((((*q = k) & 1L) || p.f2) || m) >= g36.f3) || 0x2B25L) & g33[0]) % g18)) |
                    (*w &= p.f0);
        acc = acc * 3 + v;
    }
    return acc;
}

int main(void)
{
    struct S0 s = {5, 1, 0};
    struct S0 t = {-2, 0, 4};
    acc1 = f(s, 2);
    acc2 = f(t, 1);
    r = (uint16_t)g63 ^ (uint16_t)g36.f2.f0;
    STOP();
}
