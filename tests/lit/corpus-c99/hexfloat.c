/* Hexadecimal floating constants folded at compile time: converted to
   integers and compared, with and without exponents and suffixes.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: i j k cmp
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile int16_t i = 0x1.8p3;       // 12
volatile uint16_t j = 0xA.Cp4f;     // 172
volatile int32_t k = -0x1p+20;      // -1048576
volatile uint8_t cmp;

int main(void)
{
    cmp = (0x1p-1 == 0.5) + (0x10p0 > 15.5) * 2 + (0x.8p1 == 1.0) * 4;
    STOP();
}
