/* Function pointers returned from a switch, kept in a constant table and
   in a table of structures, compared with a function's address.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

typedef int16_t (*binop)(int16_t, int16_t);
static int16_t add(int16_t a, int16_t b) { return a + b; }
static int16_t sub(int16_t a, int16_t b) { return a - b; }
const binop ops[2] = {add, sub};
struct handler { uint8_t code; binop fn; } handlers[2] = {{1, add}, {2, sub}};
volatile uint8_t ix = 1;
volatile char op = '-';
volatile int16_t r1, r2, r3;
volatile uint8_t r4, r5;

static binop pick(char c)
{
    switch (c) {
    case '+': return add;
    case '-': return sub;
    }
    return 0;
}

static binop pickone(char c)
{
    switch (c) {
    case '+': return add;
    }
    return 0;
}

int main(void)
{
    binop f = pickone('+');
    r1 = f(7, 2);
    r2 = pick(op)(7, 2);
    r3 = ops[ix](10, 4) + handlers[ix].fn(1, 2);
    r4 = (ops[ix] == sub) + 2 * (handlers[0].fn == add) + 4 * (pick('*') == 0);
    r5 = pickone(op) == 0;
    STOP();
}
