/* Shapes that once had no code: constant indexes into a local array of
structures and a 2-D local array, a 3-byte structure copied through a
pointer, a null stored into a pointer, a narrow pointer passed to a pointer
parameter, a pointer ?:, a chained 32-bit assignment and the first element
of constant arrays.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2 r3 r4 r5 r6 r7 r8 r9 r10
*/
#include <stdint.h>
#include "Inputs/stop.h"
struct pt { uint8_t x, y; };
struct tri { uint8_t a, b, c; };
struct tri t1 = {1, 2, 3}, t2;
uint8_t g8 = 7, h8 = 9;
uint32_t w1, w2, w3 = 0x12345678;
volatile uint8_t r1, r2, r3, r4, r6, r7;
volatile uint32_t r5;
volatile uint8_t r8, r9;
float fv;
const float ft[2] = {1.5f, 2.5f};
const uint8_t bt[3] = {7, 8, 9};
volatile uint8_t r10;
uint8_t *p2;
static uint8_t take(uint8_t *p) { return *p; }
int main(void)
{
    struct pt s[3];
    uint8_t m[2][3];
    struct tri *tp = &t2;
    uint8_t *q;
    s[1].x = 5; s[1].y = 6; s[0].x = 1;
    r1 = s[1].x + s[1].y + s[0].x;
    m[1][2] = 4; m[0][1] = 3;
    r2 = m[1][2] + m[0][1];
    *tp = t1;
    r3 = t2.a + t2.b + t2.c;
    p2 = 0;
    r4 = p2 == 0;
    q = &g8;
    r6 = take(q);
    q = r4 ? &g8 : &h8;
    r7 = *q;
    w1 = w2 = w3;
    r5 = w1 + w2;
    r8 = (uint8_t)(ft[0] * 4.0f);
    fv = ft[1];
    r9 = fv > 2.0f;
    r10 = bt[0] + bt[2];
    STOP();
}
