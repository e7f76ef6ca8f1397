/* long long is 64 bits: addition with carries through every byte,
   shifts, comparisons and a constant with the LL suffix.
RUN: %runc %s
RESULT: a b big cmp
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile long long a;
volatile unsigned long long b;
volatile uint64_t big;
volatile uint8_t cmp;

int main(void)
{
    a = 0x7FFFFFFFLL;
    a = a + 1;
    b = 0xFFFFFFFFFFFFFFFFULL;
    b = b + 2;
    big = (uint64_t)1 << 40;
    big |= 0x1234;
    cmp = (a > 0x7FFFFFFFLL) + (b < 2) + (sizeof(long long) == 8);
    STOP();
}
