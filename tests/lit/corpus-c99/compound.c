/* Compound literals of structures: one at file scope pointed at, and one
   assigned inside a function with designators.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: a b
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct pair {
    uint8_t lo;
    uint8_t hi;
};

struct pair *gp = &(struct pair){3, 4};
volatile struct pair a, b;

int main(void)
{
    a = *gp;
    b = (struct pair){.hi = 9, .lo = 8};
    STOP();
}
