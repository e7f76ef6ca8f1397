/* Pre- and post-increment and decrement as statements and as values,
   wrapping at the edges of 8 and 16 bits.
RUN: %runc %s
RESULT: r x y z
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t r[8];
volatile uint8_t x;
volatile uint16_t y;
volatile int16_t z;

int main(void)
{
    x = 254;
    y = 0x00FF;
    z = -1;
    r[0] = x++;
    r[1] = ++x;
    r[2] = x--;
    r[3] = --x;
    x++;
    x++;
    y++;
    r[4] = (uint8_t)(y >> 8);
    r[5] = (uint8_t)y--;
    r[6] = (uint8_t)(y >> 8);
    z++;
    r[7] = (uint8_t)(z == 0);
    z--;
    z--;
    STOP();
}
