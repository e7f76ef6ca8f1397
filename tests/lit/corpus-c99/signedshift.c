/* A signed char shifted right by a variable count and narrowed to an
   unsigned char inside a wider expression; the same for a signed word.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r8 r16
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile signed char c = -77;
volatile int16_t w = -12345;
volatile uint16_t r8, r16;

int main(void)
{
    uint16_t h = 0, g = 0;
    uint8_t k;
    for (k = 0; k < 8; k++) {
        h = (uint16_t)((h << 2) ^ (unsigned char)(c >> k));
        g = (uint16_t)((g << 1) ^ (unsigned char)(w >> (k + 4)));
    }
    r8 = h;
    r16 = g;
    STOP();
}
