/* Conditional lvalues on locals: a compound assignment, an increment and a
   plain store through (c ? &x : &y), and a local pointer chosen the same
   way; the locals lie in the access bank, where one-byte pointers reach
   them.  Also a store through a local pointer whose own address and the
   address of that are taken, and the address of a local that is only
   compared with a global's.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: out wide g
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t flag = 1, zero = 0;
volatile uint16_t out[8];
volatile uint32_t wide[2];
int16_t g;
int32_t g4;

static uint8_t compared(void)
{
    int32_t l2;
    l2 = 1;
    return &l2 == &g4;
}

static void pointers(void)
{
    int16_t *p = &g;
    int16_t **pp = &p;
    int16_t ***ppp = &pp;
    *p = 5;
    **pp += 2;
    ***ppp *= 3;
}

int main(void)
{
    uint16_t x = 1, y = 2;
    *(!flag ? &x : &y) += 7;
    out[0] = y;
    out[1] = x;
    (*(zero ? &x : &y))++;
    *(flag ? &x : &y) = 40;
    out[2] = x;
    out[3] = y;
    uint16_t *p = !flag ? &x : &y;
    *p -= 3;
    out[4] = y;
    uint8_t c = 9, d = 4;
    *(flag ? &c : &d) <<= 2;
    *(zero ? &c : &d) ^= 0x55;
    out[5] = (uint16_t)(c * 256u + d);
    uint32_t u = 0x10000, v = 3;
    *(flag ? &u : &v) += 0x12345;
    *(zero ? &u : &v) |= 0x80000000u;
    wide[0] = u;
    wide[1] = v;
    pointers();
    out[6] = (uint16_t)g;
    out[7] = compared();
    STOP();
}
