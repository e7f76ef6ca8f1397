/* 16-bit addition and subtraction: carries and borrows between the bytes.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: u1 u2 u3 u4 s1 s2 s3 s4
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t a, b;
int16_t c, d;
volatile uint16_t u1, u2, u3, u4;
volatile int16_t s1, s2, s3, s4;

int main(void)
{
    a = 0x80FF;
    b = 0x7F01;
    c = -1000;
    d = 30000;
    u1 = a + b;
    u2 = a - b;
    u3 = b - a;
    u4 = a + 0x0101;
    s1 = c - d;
    s2 = c + d;
    s3 = d - 256;
    s4 = c + 1;
    STOP();
}
