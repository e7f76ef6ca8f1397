/* Functions on the software stack: recursion, structures of five bytes or
   more passed and returned by value (also through a function pointer and
   nested in one another's arguments), and an expression that needs more
   temporaries than btemp holds.
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RUN: %runc --driver-option=-mstack=hybrid %s
RESULT: rfact rs5 rs12 rptr rnest rdeep
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct S5 { int32_t a; uint8_t b; };
struct S12 { uint8_t a; uint32_t b; uint8_t c[7]; };
struct S12 g12 = {1, 0x12345678UL, {2, 3, 4, 5, 6, 7, 8}};
volatile uint16_t rfact, rs5, rs12, rptr, rnest;
volatile uint32_t rdeep;
volatile uint32_t va = 1000, vb = 3, vc = 7, vd = 11;

uint16_t fact(uint16_t a)
{
    if (a > 1)
        return a * fact(a - 1);
    return 1;
}

struct S5 make5(int32_t a, uint8_t b)
{
    struct S5 s;
    s.a = a;
    s.b = b;
    return s;
}

struct S5 twice(struct S5 s)
{
    s.a *= 2;
    s.b += 1;
    return s;
}

struct S12 bump(uint8_t k)
{
    struct S12 x = g12;
    x.a += k;
    x.c[6] = k;
    return x;
}

struct S12 (*bumper)(uint8_t) = bump;

uint32_t deep(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (a * b + c * d) * (a - b) + (c + d) * (a + c) - (b * d + a) * (c - b);
}

int main(void)
{
    struct S5 s;
    struct S12 x;
    rfact = fact(5);
    s = twice(make5(21, 4));
    rs5 = (uint16_t)s.a + s.b;
    x = bump(3);
    rs12 = x.a + x.c[6] + (uint16_t)(x.b >> 16);
    rptr = bumper(9).c[6] + bumper(1).a;
    rnest = (uint16_t)(twice(twice(make5(-5, 1))).a) + make5(2, 3).b;
    rdeep = deep(va, vb, vc, vd);
    STOP();
}
