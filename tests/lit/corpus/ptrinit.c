/* Initialised pointers holding null among addresses: an array of pointers
and a structure with a pointer member, and the variables placed after them.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2 r3 r4 r5 r6
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct holder {
    uint8_t *p;
    uint8_t v;
};

uint8_t x = 0x5A, y = 0x3C;
uint8_t *pick[2] = {0, &x};
uint16_t after1 = 0x1234;
uint8_t after2 = 0x77;
struct holder h = {0, 0x66};
struct holder k = {&y, 0x55};
uint16_t after3 = 0xBEEF;
volatile uint8_t r1, r2, r3, r6;
volatile uint16_t r4, r5;

int main(void)
{
    uint8_t *q = pick[1];
    r1 = *q;
    r1 += *k.p;
    r2 = (pick[0] == 0) + (h.p == 0) * 2;
    r3 = after2;
    r4 = after1;
    r5 = after3;
    r6 = h.v + k.v;
    STOP();
}
