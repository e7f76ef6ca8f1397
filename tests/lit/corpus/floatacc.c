/* Compound assignments of a local float whose operand is itself computed
   by a run-time routine (acc += a * b): the operand's call is made before
   the object's address is stored for the compound routine, whose
   parameters the operand's routine may share.
RUN: %runc %s
RESULT: r:f24
*/
#include "Inputs/stop.h"

volatile float a = 1.5, b = 2.5;
volatile float r;

int main(void)
{
    float acc = 0.25;
    acc += a * b;
    acc *= a - b;
    acc -= a / b;
    acc /= a + b;
    r = acc;
    STOP();
}
