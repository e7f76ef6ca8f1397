/* Signed 16-bit division and remainder, constants and variables, all signs.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: q1 q2 q3 q4 r1 r2 r3 r4
*/
#include <stdint.h>
#include "Inputs/stop.h"

int16_t a, b, c;
volatile int16_t q1, q2, q3, q4, r1, r2, r3, r4;

int main(void)
{
    a = -30001;
    b = 123;
    c = -45;
    q1 = a / b;
    r1 = a % b;
    q2 = a / -100;
    r2 = a % -100;
    q3 = b / c;
    r3 = b % c;
    q4 = 30000 / c;
    r4 = 30000 % c;
    STOP();
}
