/* A post-increment or post-decrement after a comma whose first operand
   changes the same object, in an argument of a call in a condition: the
   old value is read after the first operand ran (if (f((*p = 0, (*p)++)))
   passes 0 and leaves 1).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: g15 hits wide n
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

uint16_t g15 = 1;
volatile uint16_t hits;
uint64_t wide[2];
volatile uint8_t n;
static uint8_t cells[3] = {5, 6, 7};

static uint16_t shl(uint16_t l, unsigned r)
{
    return (r >= 32 || l > (UINT16_MAX >> r)) ? l : (uint16_t)(l << r);
}

static uint8_t pass(uint8_t v) { return v; }

static void step(void)
{
    uint16_t *p = &g15;
    if (shl(((0 < (*p = 0)), (*p)++), 15))
        ++wide[1];
    if (shl(((*p = 9), (*p)--), 1) == 18)
        hits++;
}

int main(void)
{
    uint8_t i, *q = &cells[1];
    for (i = 0; i < 4; i++)
        step();
    while (pass((*q += 2, (*q)--)) < 12)
        n++;
    STOP();
}
