/* Unsigned 16-bit division and remainder by constants and by variables.
RUN: %runc %s
RESULT: q1 q2 q3 q4 r1 r2 r3 r4
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint16_t a, b;
volatile uint16_t q1, q2, q3, q4, r1, r2, r3, r4;

int main(void)
{
    a = 60001;
    b = 123;
    q1 = a / b;
    r1 = a % b;
    q2 = a / 1000;
    r2 = a % 1000;
    q3 = a / 256;
    r3 = a % 256;
    b = 3;
    q4 = a / b;
    r4 = a % b;
    STOP();
}
