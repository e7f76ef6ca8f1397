/* Sums of values the compiler knows, folded to a constant in the type of
   their terms and then given the sum's signed type: the constant must be
   the value in that type (negative), not the unsigned one renamed.  From
   two random programs of the differential test.
RUN: %runc %s
RESULT: r0 r1 r2
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t int8_1;
int16_t int16_0;
uint8_t uint8_1;
int32_t int32_1;
uint32_t uint32_0, uint32_1;
volatile int32_t r0;
volatile uint32_t r1;
volatile int16_t r2;

int main(void)
{
    int8_1 = 30;
    int16_0 = -32768;
    uint8_1 = 128;
    int32_1 = -947430623L;
    uint32_0 = 0UL;
    uint32_1 = 1131563138UL;
    r0 = (int32_t)(int16_t)((int32_t)-32768 >= (int32_t)(uint32_t)((uint32_t)int8_1 + (uint32_t)(uint32_t)(-(uint32_t)uint32_1)));
    r1 = (uint32_t)(int16_t)(uint16_t)((uint16_t)(uint16_t)((uint16_t)((uint16_t)int32_1 <= (uint16_t)uint32_0) + (uint16_t)((uint16_t)int16_0 / (uint16_t)((uint16_t)uint8_1 | 1))) + (uint16_t)(uint16_t)((uint16_t)uint8_1 << 8));
    r2 = (int16_t)((int16_t)(uint16_t)((uint16_t)uint8_1 + (uint16_t)0x7F00u) < 0);
    STOP();
}
