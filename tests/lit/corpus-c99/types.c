/* The types of <stdint.h>, <stdbool.h> and <inttypes.h>: exact, least and
   fast widths, their limits, pointer-sized integers and the constant
   macros.
RUN: %runc %s
RESULT: sizes limits sums flag
*/
#include <inttypes.h>
#include <stdbool.h>
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t sizes[6];
volatile int32_t limits[4];
volatile uint32_t sums[2];
volatile bool flag;

int main(void)
{
    sizes[0] = sizeof(int8_t);
    sizes[1] = sizeof(uint16_t);
    sizes[2] = sizeof(int32_t);
    sizes[3] = sizeof(uint_least8_t);
    sizes[4] = sizeof(int_least16_t);
    sizes[5] = sizeof(uint_least32_t);
    limits[0] = INT8_MIN;
    limits[1] = INT16_MAX;
    limits[2] = UINT16_MAX;
    limits[3] = INT32_MIN;
    uint32_t acc = UINT32_C(0xFFFF0000);
    int16_t s = INT16_C(-2);
    acc += (uint32_t)s;
    sums[0] = acc;
    sums[1] = (uint32_t)INT8_MAX + UINT8_MAX;
    flag = (INTMAX_MAX > 0) && (UINTPTR_MAX > 0);
    STOP();
}
