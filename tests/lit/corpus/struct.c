/* Global structures: members of every width read and written, one
   structure copied to another, and members as loop counters.
RUN: %runc %s
RESULT: p q n
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct point {
    int16_t x;
    int16_t y;
    uint8_t tag;
    uint16_t count;
};

volatile struct point p, q;
volatile uint8_t n;

int main(void)
{
    p.x = -10;
    p.y = 300;
    p.tag = 'P';
    for (p.count = 0; p.count < 5; p.count++) {
        p.x += 3;
        p.y -= p.x;
    }
    q = p;
    q.tag++;
    q.x = q.y * 2;
    n = (p.x < q.x) + (p.tag != q.tag);
    STOP();
}
