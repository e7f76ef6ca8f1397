/* Four comparisons of call results, each shifted to a bit of its own and
   or-ed into one byte.
XFAIL: *
Reason: the two-call operands are saved in temporaries; the int-typed
temporary that holds the first three bits is left unconverted under the
byte-wide "|" that joins it with the fourth ("|"(ID int, ID uchar)), for
which no instruction rule exists (712).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: bits
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t bits;
volatile uint8_t a = 3, b = 5;

static uint8_t f(uint8_t x)
{
    return x * 7 + 1;
}

static uint8_t g(uint8_t x)
{
    return x ^ 0x5a;
}

static uint16_t fw(uint16_t x)
{
    return x * 3 + 1;
}

int main(void)
{
    bits = (f(a) < g(b)) | (f(a) == g(b)) << 1 | (fw(a) > fw(b)) << 2 | (g(a) != f(b)) << 3;
    STOP();
}
