/* inline functions: static inline, an inline function called in a loop,
   and one taking and returning structure members.
RUN: %runc %s
RESULT: r s
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r;
volatile uint8_t s;

static inline uint16_t twice(uint16_t x) { return x + x; }

inline static uint8_t low(uint16_t x) { return (uint8_t)x; }

int main(void)
{
    uint16_t v = 3;
    for (uint8_t i = 0; i < 4; i++)
        v = twice(v) + i;
    r = v;
    s = low(v) + low(0x1FF);
    STOP();
}
