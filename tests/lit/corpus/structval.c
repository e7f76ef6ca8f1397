/* Structures passed and returned by value: a structure built and
   returned, passed to a function that returns a changed copy, a member of
   a returned structure read directly, and the caller's copy left as it
   was after the callee changes its parameter.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: res res2 kept x sum
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct pt {
    int16_t x, y;
    uint8_t tag;
};

volatile struct pt res, res2, kept;
volatile int16_t x, sum;

static struct pt mk(int16_t x, int16_t y)
{
    struct pt p;
    p.x = x;
    p.y = y;
    p.tag = 7;
    return p;
}

static struct pt swap(struct pt p)
{
    struct pt q;
    q.x = p.y;
    q.y = p.x;
    q.tag = p.tag + 1;
    p.x = 0;
    return q;
}

static int16_t total(struct pt p) { return p.x + p.y + p.tag; }

int main(void)
{
    struct pt a;
    res = mk(3, -4);
    a = mk(100, 200);
    res2 = swap(a);
    kept = a;
    x = swap(mk(1, 2)).x;
    sum = total(a) + total(mk(-5, 5));
    STOP();
}
