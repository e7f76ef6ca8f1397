/* Pointer arithmetic and differences: p + i with signed and unsigned i,
   p - q, comparisons of pointers, for data pointers and pointers to
   const data, bytes and words.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: d r c
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t tab[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const uint16_t wt[6] = {100, 200, 300, 400, 500, 600};
uint8_t buf[10];
uint16_t wb[6];

volatile int16_t d[6];
volatile uint16_t r[8];
volatile uint8_t c[3];

static int16_t bdiff(const uint8_t *p, const uint8_t *q) { return p - q; }
static int16_t wdiff(const uint16_t *p, const uint16_t *q) { return p - q; }
static uint8_t bat(const uint8_t *p, int8_t i) { return *(p + i); }
static uint16_t wat(const uint16_t *p, int8_t i) { return p[i]; }
static uint8_t before(const uint8_t *p, const uint8_t *q) { return p < q; }

int main(void)
{
    uint8_t i;
    int8_t k;
    for (i = 0; i < 10; i++)
        buf[i] = (uint8_t)(i * 3);
    for (i = 0; i < 6; i++)
        wb[i] = (uint16_t)(i * 1000u + 7);
    d[0] = bdiff(tab + 7, tab + 2);
    d[1] = bdiff(tab + 1, tab + 9);
    d[2] = wdiff(wt + 5, wt);
    d[3] = wdiff(wb + 1, wb + 4);
    d[4] = bdiff(buf + 3, buf);
    d[5] = &buf[8] - &buf[2];
    k = -3;
    r[0] = bat(tab + 5, k);
    r[1] = bat(tab, 4);
    r[2] = bat(buf + 9, k);
    r[3] = wat(wt + 4, k);
    r[4] = wat(wb + 3, -2);
    r[5] = wat(wt, 5);
    r[6] = *(tab + 9 + k);
    r[7] = wb[5 + k];
    c[0] = before(tab + 1, tab + 2);
    c[1] = before(tab + 3, tab + 2);
    c[2] = before(buf, buf + 1);
    STOP();
}
