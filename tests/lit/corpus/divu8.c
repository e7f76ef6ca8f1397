/* Unsigned 8-bit division and remainder by constants and by variables.
RUN: %runc %s
RESULT: q1 q2 q3 q4 r1 r2 r3 r4
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t a, b;
volatile uint8_t q1, q2, q3, q4, r1, r2, r3, r4;

int main(void)
{
    a = 250;
    b = 7;
    q1 = a / b;
    r1 = a % b;
    q2 = a / 10;
    r2 = a % 10;
    q3 = a / 16;
    r3 = a % 16;
    b = 251;
    q4 = a / b;
    r4 = a % b;
    STOP();
}
