/* Pointer differences with the address of an auto array element in
   functions on the software stack (and in the compiled stack): the
   address of the element is the frame pointer plus its offset, taken as
   the difference's integer type.
RUN: %runc %s
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc-O0 --driver-option=-mstack=reentrant %s
RESULT: d
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct pair {
    uint8_t a;
    int16_t b;
};

volatile uint8_t k = 4, j = 1;
volatile int16_t d[12];

static int16_t bytes(uint8_t i)
{
    uint8_t a[6];
    uint8_t *p = a + i;
    a[0] = 1;
    *p = 3;
    return (int16_t)(p - &a[0]) + a[i];
}

static int16_t longs(uint8_t i)
{
    int32_t a[6];
    int32_t *p = &a[i];
    a[0] = 1;
    *p = 3;
    return (int16_t)((p - &a[0]) * 10 + (&a[1] - p) + a[i]);
}

static int16_t structs(uint8_t i, uint8_t n)
{
    struct pair s[5];
    struct pair *p = &s[i], *q = &s[n];
    s[i].b = 7;
    return (int16_t)((p - &s[0]) - (&s[4] - q) + (q - s) * 100 + p->b);
}

static int16_t rows(uint8_t i)
{
    uint16_t m[3][4];
    uint16_t *p = &m[i][i];
    uint16_t *r = m[i];
    return (int16_t)((p - &m[0][0]) + (r - &m[0][1]) * 16 + (&m[2][3] - p) * 256);
}

int main(void)
{
    d[0] = bytes(k);
    d[1] = bytes(j);
    d[2] = longs(k);
    d[3] = longs(j);
    d[4] = structs(k, j);
    d[5] = structs(j, k);
    d[6] = rows(j);
    d[7] = rows(2);
    STOP();
}
