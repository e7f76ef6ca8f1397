/* A narrow value widened to a 64-bit unsigned comparison against a
   constant outside its range: a constant with its top bit set is above
   every such value, whichever side of the comparison it stands on.
RUN: %runc %s
RESULT: below above
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t below[6], above[6];
volatile uint32_t u32 = 0x89ABCDEFUL;
volatile uint16_t u16 = 0x1234;
volatile int16_t s16 = -5;

int main(void)
{
    below[0] = u32 < 0xAA2D34CAA8E55A44ULL;
    below[1] = u32 <= 0x8000000000000000ULL;
    below[2] = 0xFFFFFFFFFFFFFFFFULL > u16;
    below[3] = 0x8000000000000001ULL >= u16;
    below[4] = u16 < 0x80000000UL;
    below[5] = s16 < 0x7000000000000000LL;
    above[0] = u32 > 0xAA2D34CAA8E55A44ULL;
    above[1] = u32 >= 0x8000000000000000ULL;
    above[2] = 0xFFFFFFFFFFFFFFFFULL < u16;
    above[3] = 0x8000000000000001ULL <= u16;
    above[4] = u16 > 0x80000000UL;
    above[5] = s16 > -0x7000000000000000LL;
    STOP();
}
