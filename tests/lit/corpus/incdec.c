/* Pre- and post-increment and decrement as statements and as values,
   wrapping at the edges of 8 and 16 bits.
Fails until global objects are written (data output).
XFAIL: *
RUN: %runc %s
RESULT: r x y z
*/
#include <stdint.h>

uint8_t r[8];
uint8_t x;
uint16_t y;
int16_t z;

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
    return 0;
}
