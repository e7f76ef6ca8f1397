/* Compound literals: a structure literal at file scope pointed at, one
   assigned inside a function with values of variables, and an array
   literal handed to a function.
RUN: %runc %s
RESULT: a b total
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct pair {
    uint8_t lo;
    uint8_t hi;
};

struct pair *gp = &(struct pair){3, 4};
volatile struct pair a, b;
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
    a = *gp;
    b = (struct pair){.hi = 9, .lo = 8};
    total = sum((uint8_t[]){10, 20, 30, 40}, 4);
    STOP();
}
