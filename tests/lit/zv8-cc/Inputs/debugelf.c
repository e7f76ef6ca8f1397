/* Two functions, a structure, a bit variable, a byte parameter that
   arrives in W and then lives in the frame, and a variable of a nested
   block. */
#include <stdint.h>

struct point {
    int8_t x;
    int16_t y;
};

volatile struct point where;
int16_t total;
/* Only declared: the code generator cannot read bit objects yet. */
volatile bit armed;

uint8_t twice(uint8_t n)
{
    uint8_t r = n;
    r += n;
    return r;
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 3; i++) {
        uint8_t step = twice(i);
        where.x = (int8_t)step;
        total = total + step;
    }
    where.y = total;
    for (;;)
        ;
}
