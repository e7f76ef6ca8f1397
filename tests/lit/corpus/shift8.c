/* 8-bit shifts by constants: unsigned values shift in zeros, signed values
   shift right arithmetically.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: u s
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t a;
int8_t b;
volatile uint8_t u[8];
volatile int8_t s[6];

int main(void)
{
    a = 0xB5;
    b = -77;
    u[0] = a << 1;
    u[1] = a << 3;
    u[2] = a << 7;
    u[3] = a >> 1;
    u[4] = a >> 4;
    u[5] = a >> 7;
    u[6] = (uint8_t)(a << 4) >> 4;
    u[7] = a >> 0;
    s[0] = b >> 1;
    s[1] = b >> 3;
    s[2] = b >> 7;
    s[3] = b << 2;
    b = 77;
    s[4] = b >> 2;
    s[5] = b << 1;
    STOP();
}
