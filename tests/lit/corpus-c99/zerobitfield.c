/* Zero-width bit-fields: at the end of a structure, between fields, after
   a byte member, and two in a row.  Each closes the byte of the fields
   before it and takes no byte or initial value of its own; the values
   around it are read back and changed.  The program is C90 as well, for
   the C90 parser's structures and initial values.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-std=c90 %s
RESULT: out
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct tail {
    unsigned f : 7;
    unsigned : 0;
};
struct mid {
    unsigned a : 3;
    unsigned : 2;
    unsigned b : 3;
    unsigned : 0;
    unsigned c : 4;
    uint8_t d;
};
struct after {
    uint8_t x;
    unsigned : 0;
    uint8_t y;
};
struct twice {
    unsigned a : 4;
    unsigned : 0;
    unsigned : 0;
    unsigned b : 4;
};

struct tail g = {8};
struct mid t = {1, 2, 3, 4};
struct after u = {5, 6};
struct twice v = {9, 10};
struct tail tails[2] = {{1}, {100}};
volatile uint8_t out[14];

int main(void)
{
    uint8_t n = 0;
    struct mid local = {2, 1, 5, 9};
    out[n++] = (uint8_t)g.f;
    out[n++] = (uint8_t)(t.a + 10 * t.b);
    out[n++] = (uint8_t)t.c;
    out[n++] = t.d;
    out[n++] = (uint8_t)(u.x * 16 + u.y);
    out[n++] = (uint8_t)(v.a * 16 + v.b);
    out[n++] = (uint8_t)(tails[0].f + tails[1].f);
    t.b = 7;
    t.c = 15;
    v.b = 3;
    g.f = 99;
    out[n++] = (uint8_t)(t.a + 10 * t.b);
    out[n++] = (uint8_t)t.c;
    out[n++] = t.d;
    out[n++] = (uint8_t)(v.a * 16 + v.b);
    out[n++] = (uint8_t)g.f;
    local.a++;
    out[n++] = (uint8_t)(local.a + local.b * 10 + local.c * 50);
    out[n++] = local.d;
    STOP();
}
