/* Bit fields in C99: _Bool fields of one bit, which take any non-zero
   value as 1, beside unsigned fields, set by designated initialisers and
   compound literals, changed through a pointer in a loop with its own
   counter, and used as conditions.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: out st
*/
#include <stdbool.h>
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct state {
    _Bool on : 1;
    unsigned mode : 3;
    _Bool ready : 1;
    unsigned count : 3;
};

volatile uint8_t out[16];
struct state st[3] = {[1] = {.mode = 5, .ready = true}, [2] = {.on = 1, .count = 6}};

static void tick(struct state *p, uint8_t v)
{
    p->on = v;          // any non-zero value is true
    p->ready = v & 0x10;
    p->count += p->on;
    if (p->ready)
        p->mode ^= 7;
    else if (!p->on)
        p->mode = 0;
}

int main(void)
{
    uint8_t n = 0;
    for (uint8_t i = 0; i < 6; i++)
        tick(&st[i % 3], (uint8_t)(i * 0x0C));
    struct state local = (struct state){.on = true, .mode = 2, .count = 7};
    local.count++;
    local.on = local.count == 0;
    out[n++] = local.on;
    out[n++] = local.mode;
    out[n++] = local.count;
    for (uint8_t i = 0; i < 3; i++) {
        out[n++] = st[i].on + 2 * st[i].ready;
        out[n++] = st[i].mode;
        out[n++] = st[i].count;
        if (st[i].on && st[i].mode > 3)
            out[n++] = 0xEE;
    }
    STOP();
}
