/* A negated value divided by a negative constant, where the negation is
   of the unsigned type of the same size ((int16_t)(uint16_t)-(uint16_t)c):
   the optimiser turns (-x) / -2 into x / 2, and x must stay signed there.
   Once with the divisor folded from values the optimiser knows, once with
   values read from volatile objects.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t mk, zk, m, z;
int16_t sk, s;
volatile int8_t vm, vz;
volatile int16_t vs;
volatile int16_t r0, r1, r2, r3;
volatile uint32_t r4;
volatile int32_t r5;

int main(void)
{
    mk = -125;
    zk = 0;
    sk = 1;
    r0 = (int16_t)((int16_t)(uint16_t)(-(uint16_t)mk) / (int16_t)((int16_t)0 - (int16_t)(((int16_t)zk & 0x7F) + 2)));
    r4 = (uint32_t)(int16_t)((int16_t)((int16_t)(uint16_t)(-(uint16_t)mk) /
                                       (int16_t)((int16_t)0 - (int16_t)(((int16_t)zk & 0x7F) + 2))) |
                             (int16_t)((int16_t)(uint16_t)((uint16_t)35215U + (uint16_t)sk) &
                                       (int16_t)(uint16_t)((uint16_t)mk + (uint16_t)2147483648UL)));
    r5 = (int32_t)((int32_t)(uint32_t)(-(uint32_t)sk) / (int32_t)((int32_t)0 - (int32_t)(((int32_t)zk & 0x7F) + 3)));
    vm = -125;
    vz = 0;
    vs = 30000;
    m = vm;
    z = vz;
    s = vs;
    r1 = (int16_t)((int16_t)(uint16_t)(-(uint16_t)m) / (int16_t)((int16_t)0 - (int16_t)(((int16_t)z & 0x7F) + 2)));
    r2 = (int16_t)((int16_t)(uint16_t)(-(uint16_t)m) / (int16_t)-2);
    r3 = (int16_t)((int16_t)(uint16_t)(-(uint16_t)s) / (int16_t)((int16_t)0 - (int16_t)(((int16_t)z & 0x7F) + 7)));
    STOP();
}
