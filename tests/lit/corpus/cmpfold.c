/* A sum of unsigned values converted to the signed type of its size and
   compared in that type, all values known to the optimiser:
   (long)((unsigned long)m + z) < a with m = -1, z = 0 is -1 < a, and
   (int)(unsigned)(11u + (unsigned)-128) is -117.
The optimiser knows every value: the sum is folded to a constant that
keeps the signed type of the conversion around it.
RUN: %runc %s
RESULT: r0 r1
*/
#include <stdint.h>
#include "Inputs/stop.h"

int32_t a, z;
int8_t m;
uint32_t u32;
uint8_t u8;
uint16_t u16;
int8_t s8a, s8b;
volatile int8_t r0, r1;

int main(void)
{
    m = -1;
    a = 991899142L;
    z = 0;
    r0 = (int8_t)((int32_t)((uint32_t)m + (uint32_t)z) < a);
    s8a = 11;
    s8b = -128;
    u32 = 0;
    u8 = 153;
    u16 = 1;
    r1 = (int8_t)((int16_t)((int16_t)(1 & s8a) | (int16_t)u16) >=
                  (int16_t)(uint16_t)((uint16_t)((uint16_t)u32 * (uint16_t)u8) +
                                      (uint16_t)((uint16_t)s8a + (uint16_t)s8b)));
    STOP();
}
