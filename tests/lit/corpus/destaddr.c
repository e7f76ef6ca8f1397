/* Variables read only in the address of a store: an index that counts
   the stores (q[k++] = v), a pointer stored through, a pointer set to an
   element's address and to an address less a constant, and a structure
   member reached through a pointer.
RUN: %runc %s
RESULT: q out s
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct pair {
    uint8_t lo;
    int16_t hi;
};

int8_t x[300];
int8_t *p;
volatile int8_t q[8];
volatile int8_t out[4];
struct pair s;

int main(void)
{
    uint8_t i, k;
    int8_t *r;
    struct pair *sp;
    for (i = 0; i < 8; i++)
        x[i] = (int8_t)(i * 3 - 10);
    x[299] = 99;
    k = 0;
    for (i = 0; i < 4; i++)
        q[k++] = x[i];
    q[k] = 55;
    p = &x[1];
    *p = 5;
    out[0] = x[1];
    r = &x[6] - 2;
    *r = -7;
    out[1] = x[4];
    r = &x[299];
    out[2] = *r;
    out[3] = (int8_t)k;
    sp = &s;
    sp->lo = 200;
    sp->hi = -300;
    STOP();
}
