/* Unions initialised through a designated member: the first, and members
   after it that are wider or of another shape than the first.
Fails until the initial value of a union member other than the first
reaches the data output whole (only the first member's bytes are kept).
XFAIL: *
RUN: %runc %s
RESULT: u v w
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

union word {
    uint16_t w;
    uint8_t b[2];
};

union mixed {
    uint8_t c;
    uint16_t i;
};

volatile union word u = {.b = {0x34, 0x12}};
volatile union word v = {.w = 0xBEEF};
volatile union mixed w = {.i = 300};

int main(void)
{
    STOP();
}
