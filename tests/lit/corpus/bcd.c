/* Binary to decimal digits by division and remainder by ten, and packed
   BCD bytes.
RUN: %runc %s
RESULT: digits packed
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t digits[5];
volatile uint8_t packed[3];
uint16_t value;

int main(void)
{
    uint8_t i;
    uint16_t v;
    value = 47093;
    v = value;
    for (i = 0; i < 5; i++) {
        digits[4 - i] = (uint8_t)(v % 10);
        v /= 10;
    }
    packed[0] = digits[0];
    packed[1] = (uint8_t)(digits[1] << 4) | digits[2];
    packed[2] = (uint8_t)(digits[3] << 4) | digits[4];
    STOP();
}
