/* _Bool and bool: any non-zero value converts to 1, bools in arithmetic
   and conditions, and a bool array.
RUN: %runc %s
RESULT: flags count b1 b2 b3
*/
#include <stdbool.h>
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile bool flags[6];
volatile uint8_t count;
volatile _Bool b1, b2, b3;

int main(void)
{
    uint16_t big = 0x100;
    uint8_t small = 0x80;
    flags[0] = big;        // 0x100 is true, not truncated to 0
    flags[1] = small;
    flags[2] = 0;
    flags[3] = big & 0xFF; // false
    flags[4] = true;
    flags[5] = !false;
    count = 0;
    for (uint8_t i = 0; i < 6; i++)
        if (flags[i])
            count += flags[i];
    b1 = flags[0] && flags[1];
    b2 = flags[2] || flags[3];
    b3 = (_Bool)(count - 4);
    STOP();
}
