/* Constant objects in program memory read whole: an eight-byte value, a
   five-byte structure, a local const array of five bytes and a local const
   uint32_t b[2][4] read at a variable index, through a volatile pointer
   statically given the address of a constant, and the address of an
   element of a static table of pointers given by a static initialiser.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r64 rs rl rb rv rt
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

static const uint64_t k64 = 0x0123456789ABCDEFULL;
struct S5 { int32_t a; uint8_t b; };
static const struct S5 k5 = {-7, 8};
struct S5 s5;
static const int32_t g3 = 5;
static const int32_t *const volatile g2 = &g3;
int32_t t3[2];
static int32_t *t51[3] = {&t3[0], &t3[0], &t3[1]};
static int32_t **t52 = &t51[2];
volatile uint8_t ix = 1;
volatile uint64_t r64;
volatile uint16_t rs, rl, rb, rv, rt;

static uint64_t wide(void) { return k64; }

int main(void)
{
    const uint8_t l[5] = {3, 4, 5, 6, 7};
    const uint32_t b[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    r64 = wide();
    s5 = k5;
    rs = (uint16_t)s5.a + s5.b;
    rl = l[ix] + l[4];
    rb = (uint16_t)b[ix][2] + (uint16_t)b[0][ix];
    rv = (uint16_t)*g2;
    rt = (t52 == &t51[2]);
    STOP();
}
