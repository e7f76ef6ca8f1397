/* 64-bit multiply, divide and modulus through the run-time routines:
   unsigned and signed products, quotients and remainders (of a negative
   dividend too), folded into two results.
RUN: %runc %s
RESULT: p q
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

uint64_t u;
int64_t s;
volatile uint64_t p;
volatile int64_t q;

int main(void)
{
    u = 0x0123456789ABCDEFULL;
    s = -1234567890123LL;
    p = u * 1000003ULL + u / 12345ULL - u % 12345ULL;
    q = s / 98765 - s % 98765 * 1000000 + s * -77;
    STOP();
}
