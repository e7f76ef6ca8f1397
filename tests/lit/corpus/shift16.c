/* 16-bit shifts by constants, across the byte boundary and by whole bytes.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: u s
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t a;
int16_t b;
volatile uint16_t u[9];
volatile int16_t s[6];

int main(void)
{
    a = 0xB5C3;
    b = -12345;
    u[0] = a << 1;
    u[1] = a << 4;
    u[2] = a << 8;
    u[3] = a << 12;
    u[4] = a >> 1;
    u[5] = a >> 7;
    u[6] = a >> 8;
    u[7] = a >> 15;
    u[8] = a << 9;
    s[0] = b >> 1;
    s[1] = b >> 8;
    s[2] = b >> 15;
    s[3] = b >> 11;
    s[4] = b << 3;
    b = 12345;
    s[5] = b >> 5;
    STOP();
}
