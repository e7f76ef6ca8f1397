/* Bitwise and, or, exclusive or and complement on 8- and 16-bit values,
   with constants and variables.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: b w
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t x, y;
uint16_t p, q;
volatile uint8_t b[8];
volatile uint16_t w[8];

int main(void)
{
    x = 0xC6;
    y = 0x5A;
    p = 0xF00F;
    q = 0x1234;
    b[0] = x & y;
    b[1] = x | y;
    b[2] = x ^ y;
    b[3] = ~x;
    b[4] = x & 0x0F;
    b[5] = x | 0x21;
    b[6] = x ^ 0xFF;
    b[7] = (uint8_t)~(x & y) | 1;
    w[0] = p & q;
    w[1] = p | q;
    w[2] = p ^ q;
    w[3] = ~q;
    w[4] = q & 0xFF00;
    w[5] = q | 0x00F0;
    w[6] = q ^ 0x8001;
    w[7] = (p & 0x0FF0) | (q & 0xF00F);
    STOP();
}
