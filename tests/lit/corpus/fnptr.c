/* Calls through function pointers: a pointer variable, a table of
   pointers indexed in a loop, a pointer passed as an argument and called
   there, a pointer returned by a function, pointers compared with each
   other and with the addresses of functions, and functions of byte, word
   and 32-bit results and of no result; on the compiled and on the
   software stack, and on the 18F4X128, whose three-byte function
   pointers carry the upper byte of the code address (not the mark of a
   data address).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RUN: %runc --chip=18F4X128 --driver-option=--stack=reentrant %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=--stack=reentrant %s
RESULT: r1 r2 r3 r4 r5 same calls
*/
#include <stdint.h>
#include "Inputs/stop.h"

typedef int16_t (*binop)(int16_t, int16_t);

static int16_t add(int16_t a, int16_t b) { return a + b; }
static int16_t sub(int16_t a, int16_t b) { return a - b; }
static int16_t mul(int16_t a, int16_t b) { return a * b; }
static uint8_t low(uint16_t v) { return (uint8_t)v; }
static uint32_t twice(uint32_t v) { return v + v; }

binop ops[3] = {add, sub, mul};
binop fp;
uint8_t (*bp)(uint16_t);
uint32_t (*lp)(uint32_t);
void (*vp)(void);
volatile int16_t r1, r2, r3;
volatile uint8_t r4, same, calls;
volatile uint32_t r5;

static void count(void) { calls++; }
static int16_t apply(binop f, int16_t a) { return f(a, 3); }
static binop pick(uint8_t k) { return k ? mul : sub; }

int main(void)
{
    uint8_t i;
    fp = sub;
    r1 = fp(10, 4);
    r2 = 0;
    for (i = 0; i < 3; i++) r2 += ops[i](7, 5);
    r3 = apply(mul, 9);
    fp = pick(0);
    r3 += fp(100, 1);
    fp = pick(1);
    r3 += fp(2, 3);
    fp = sub;
    bp = low;
    r4 = bp(0x1234);
    lp = twice;
    r5 = lp(0x40000001UL);
    same = (fp == ops[1]) + (fp != ops[0]) * 2 + (fp == ops[2]) * 4 + (fp == sub) * 8 +
           (fp != add) * 16 + (fp == mul) * 32;
    calls = 0;
    vp = count;
    for (i = 0; i < 5; i++) vp();
    STOP();
}
