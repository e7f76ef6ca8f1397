/* An array compound literal handed to a function, with an argument after
   it.
RUN: %runc %s
RESULT: total
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t total;

static uint16_t sum(const uint8_t *p, uint8_t n)
{
    uint16_t t = 0;
    while (n--)
        t += *p++;
    return t;
}

int main(void)
{
    total = sum((uint8_t[]){10, 20, 30, 40}, 4);
    STOP();
}
