/* The conditional operator, in values of both widths and nested.
RUN: %runc %s
RESULT: a b c d
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t x, y;
int16_t p, q;
volatile uint8_t a[4];
volatile int16_t b[3];
volatile uint16_t c;
volatile int8_t d;

int main(void)
{
    uint8_t i;
    x = 9;
    y = 200;
    p = -3;
    q = 500;
    a[0] = x > y ? x : y;
    a[1] = x < y ? x : y;
    a[2] = x ? 1 : 2;
    a[3] = (x == 9) ? (y == 200 ? 3 : 4) : 5;
    b[0] = p < q ? p : q;
    b[1] = p > 0 ? p : -p;
    b[2] = q > 1000 ? 1 : q > 100 ? 2 : 3;
    c = 0;
    for (i = 0; i < 10; i++)
        c += (i & 1) ? 100 : 1;
    d = x > 5 ? -1 : 1;
    STOP();
}
