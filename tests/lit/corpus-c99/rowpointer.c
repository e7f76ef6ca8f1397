/* Pointers to rows of two-dimensional arrays taken with "&": of an
   element indexed by a variable and by a constant, of a local array's
   row, of a row reached through a pointer parameter, a static initial
   value, and the pointer arithmetic, comparisons, conditionals,
   subscripts and sizes of those pointers (a row is four elements, not
   one).  The program is C90 as well, for the C90 parser.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-std=c90 %s
RESULT: out sz
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

uint16_t m[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
uint8_t b[2][3] = {{21, 22, 23}, {24, 25, 26}};
uint16_t (*gp)[4] = &m[1];
volatile uint8_t vi = 1;
volatile uint16_t out[16];
volatile uint8_t sz[4];

static uint16_t rowsum(uint16_t (*mm)[4], uint8_t i)
{
    uint16_t (*r)[4] = &mm[i];
    return (uint16_t)((*r)[0] + (*r)[3]);
}

int main(void)
{
    uint8_t i = vi;
    uint16_t lm[2][4];
    uint16_t (*p)[4] = &m[i];
    uint16_t (*q)[4];
    uint8_t (*pb)[3] = &b[i];
    uint8_t k, n = 0;
    for (k = 0; k < 4; k++) {
        lm[0][k] = (uint16_t)(k * 100);
        lm[1][k] = (uint16_t)(k * 100 + 50);
    }
    out[n++] = (*p)[2];
    out[n++] = p[1][0];
    q = &lm[i];
    out[n++] = (*q)[3];
    q = &m[0] + 2;
    out[n++] = (*q)[1];
    out[n++] = (uint16_t)(q - &m[i]);
    out[n++] = (uint16_t)(p == &m[1]) + (uint16_t)(2 * (&m[2] > p));
    out[n++] = (i ? &m[2] : p)[0][1];
    out[n++] = (*&m[i])[3];
    out[n++] = (&m[i] + 1)[0][0];
    out[n++] = (*gp)[1] + (*pb)[2];
    out[n++] = rowsum(m, 2);
    out[n++] = rowsum(lm, i);
    p++;
    out[n++] = (*p)[0];
    (*p)[0] = 77;
    out[n++] = m[2][0];
    sz[0] = (uint8_t)sizeof(*p);
    sz[1] = (uint8_t)sizeof(*&m[i]);
    sz[2] = (uint8_t)sizeof(*pb);
    sz[3] = (uint8_t)sizeof(*&b[1]);
    STOP();
}
