/* 8-bit multiplication: byte results and the full 16-bit product.
RUN: %runc %s
RESULT: p1 p2 p3 w1 w2 s1 s2
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t a, b;
int8_t c, d;
volatile uint8_t p1, p2, p3;
volatile uint16_t w1, w2;
volatile int16_t s1;
volatile int8_t s2;

int main(void)
{
    a = 13;
    b = 21;
    c = -7;
    d = 9;
    p1 = a * b;
    p2 = a * 10;
    p3 = b * b;
    w1 = (uint16_t)a * b;
    a = 255;
    w2 = (uint16_t)a * a;
    s1 = (int16_t)c * d;
    s2 = c * 3;
    STOP();
}
