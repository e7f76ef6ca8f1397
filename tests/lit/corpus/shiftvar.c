/* Shifts by a variable count, 8 and 16 bits, signed and unsigned, for every
   count below the width.
RUN: %runc %s
RESULT: u8l u8r s8r u16l u16r s16r
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t u8l[8], u8r[8];
volatile int8_t s8r[8];
volatile uint16_t u16l[16], u16r[16];
volatile int16_t s16r[16];
uint8_t a;
int8_t b;
uint16_t c;
int16_t d;

int main(void)
{
    uint8_t n;
    a = 0xA7;
    b = -93;
    c = 0xC3A5;
    d = -20000;
    for (n = 0; n < 8; n++) {
        u8l[n] = a << n;
        u8r[n] = a >> n;
        s8r[n] = b >> n;
    }
    for (n = 0; n < 16; n++) {
        u16l[n] = c << n;
        u16r[n] = c >> n;
        s16r[n] = d >> n;
    }
    STOP();
}
