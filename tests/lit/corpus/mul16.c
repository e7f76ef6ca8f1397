/* 16-bit multiplication, truncated to 16 bits, signed and unsigned.
RUN: %runc %s
RESULT: p1 p2 p3 s1 s2 s3
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t a, b;
int16_t c, d;
volatile uint16_t p1, p2, p3;
volatile int16_t s1, s2, s3;

int main(void)
{
    a = 1234;
    b = 56;
    c = -300;
    d = 77;
    p1 = a * b;
    p2 = a * 3;
    b = 0xFFFF;
    p3 = b * b;
    s1 = c * d;
    s2 = c * -5;
    s3 = d * 100;
    STOP();
}
