/* && and || evaluate their right operand only when needed, ! inverts, and
   the results are 0 or 1, both as values and as conditions.
RUN: %runc %s
RESULT: r calls
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t calls;
volatile uint8_t r[10];
uint8_t x, y;
int16_t z;

static uint8_t touch(uint8_t v)
{
    calls++;
    return v;
}

int main(void)
{
    calls = 0;
    x = 3;
    y = 0;
    z = -1;
    r[0] = x && y;
    r[1] = x || y;
    r[2] = y && touch(1);
    r[3] = x || touch(1);
    r[4] = x && touch(2);
    r[5] = y || touch(0);
    r[6] = !(x && z) || y;
    r[7] = (x > 2 && z < 0) ? 5 : 6;
    if (y || (x == 3 && !y))
        r[8] = 1;
    else
        r[8] = 2;
    r[9] = 0;
    if (!(z >= 0) && (x & 2))
        r[9] = 9;
    STOP();
}
