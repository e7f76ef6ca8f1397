/* Locals that are written and never read: an array, a structure member,
   an array of pointers to a local array, a volatile scalar, and a
   variadic function that
   never reads its variable part, called with different argument counts.
   Without optimisation the stores stay and need the locals' memory; with
   it the allocation must settle although the calls pass different byte
   counts, and on the software stack each call removes what it pushed.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: done
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t done;

static void np(int16_t c, ...) { done = (uint8_t)(done + c); }

static void arr(void)
{
    int16_t f[2];
    f[0] = 1;
}

static void member(void)
{
    struct {
        int16_t a, b;
    } s;
    s.b = 3;
}

static void ptrs(void)
{
    int16_t *g[2];
    int16_t f[2];
    g[0] = &f[0];
    g[1] = &f[1];
}

static void vol(void)
{
    volatile int32_t v = 1;
    v = 2;
}

int main(void)
{
    arr();
    vol();
    member();
    ptrs();
    for (uint8_t i = 0; i < 40; i++) {
        np(0);
        np(1, 0);
        np(2, 0, 0L);
    }
    done = (uint8_t)(done + 0x20);
    STOP();
}
