/* Calls through function pointers that calls return: the pointer is taken
before the arguments are stored, and a byte argument survives the jump;
on the compiled and on the software stack, and on the 18F4X128, whose
three-byte function pointers carry the upper byte of the code address.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RUN: %runc --chip=18F4X128 --driver-option=--stack=reentrant %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=--stack=reentrant %s
RESULT: r1 r2 r3 r4
*/
#include <stdint.h>
#include "Inputs/stop.h"

typedef uint8_t (*fn)(uint8_t);
static uint8_t dbl(uint8_t v) { return (uint8_t)(v * 2); }
static uint8_t inc(uint8_t v) { return (uint8_t)(v + 1); }
static fn pick(uint8_t k) { return k ? inc : dbl; }
fn held = inc;

uint8_t a = 10, b = 20;
volatile uint8_t r1, r2, r3, r4;

int main(void)
{
    uint8_t k = 1;
    fn p;
    r1 = pick(k)(a);
    r2 = pick(0)(a) + pick(1)(b);
    r3 = pick(0)(pick(1)(b));
    p = pick(k);
    r4 = p(a) + held(b);
    STOP();
}
