/* Conversions between the widths: sign and zero extension from bytes,
   truncation to bytes, and mixed-width arithmetic.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: w s t m
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t ub;
int8_t sb;
uint16_t uw;
int16_t sw;
volatile uint16_t w[4];
volatile int16_t s[4];
volatile uint8_t t[4];
volatile uint16_t m[3];

int main(void)
{
    ub = 0xF0;
    sb = -16;
    uw = 0x1234;
    sw = -2;
    w[0] = ub;
    w[1] = (uint16_t)sb;
    w[2] = (uint8_t)sb;
    w[3] = (uint16_t)(int16_t)sb;
    s[0] = ub;
    s[1] = sb;
    s[2] = (int8_t)ub;
    s[3] = (int8_t)uw;
    t[0] = (uint8_t)uw;
    t[1] = (uint8_t)(uw >> 8);
    t[2] = (uint8_t)sw;
    t[3] = (int8_t)(sw * 100);
    m[0] = uw + ub;
    m[1] = uw - sb;
    m[2] = (uint16_t)(ub * ub) + sb;
    STOP();
}
