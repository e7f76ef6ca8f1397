/* Initialisers of automatic aggregates whose values are not constant:
   a structure and an array given values of variables, and an array
   compound literal with a variable element.
Fails until the C99 parser builds non-constant initial values of automatic
aggregates as assignments (188).
XFAIL: *
RUN: %runc %s
RESULT: q arr lit
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct p {
    uint8_t a;
    uint16_t b;
};

volatile struct p q;
volatile uint8_t arr[3];
volatile uint16_t lit;

static uint16_t first_plus_second(const uint16_t *v) { return v[0] + v[1]; }

int main(void)
{
    uint8_t a = 5;
    uint16_t i = 300;
    struct p s = {a, 2};
    q = s;
    uint8_t t[3] = {a, a + 1};
    for (uint8_t k = 0; k < 3; k++)
        arr[k] = t[k];
    lit = first_plus_second((uint16_t[]){i, 1});
    STOP();
}
