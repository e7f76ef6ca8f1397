/* Pointers computed from tables and read through: a table plus a computed
   index stored into a pointer (a two-byte one, and on the 18F4X128 with
   the tables pushed above 0xFFFF by a filler of FILL bytes a three-byte
   one), an index that is a product of two variables (bytes and words), a
   negative index added after it; a pointer read from a table of pointers
   or from a member of a structure in an array and then indexed
   (names[2][0], ss[i].name[j]); pointers to words the same ways.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F4X128 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xFFF8 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=-DFILL=0xFFF8 %s
RESULT: r w s
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifndef FILL
#define FILL 0x100
#endif

const struct {
    uint8_t pad[FILL];
    uint8_t tail[6];
} filler = {{1, 2, 3}, {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6}};
const uint8_t table[16] = {11, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 143, 154, 165, 176};
const uint16_t wtab[6] = {1000, 2000, 3000, 4000, 5000, 6000};
const char *const names[3] = {"abc", "def", "ghi"};
struct named {
    const char *name;
    uint8_t v;
} ss[2] = {{"xy", 1}, {"zw", 2}};
uint8_t arr[40];
uint16_t warr[8];
volatile uint8_t a = 2, b = 3, k = 3;
volatile uint16_t c = 1, d = 2;
volatile int8_t m = -1;
volatile uint8_t r[14];
volatile uint16_t w[5];
volatile char s[6];
const uint8_t *p;
const uint16_t *wp;
uint8_t *q;
uint16_t *wq;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 40; i++)
        arr[i] = i * 5;
    for (i = 0; i < 8; i++)
        warr[i] = i * 300u;
    p = table + k;
    r[0] = *p;
    p = filler.tail + k;
    r[1] = *p;
    i = k;
    p = table + i;
    r[2] = p[1];
    p = table + a * b;
    r[3] = *p;
    p = filler.tail + a * b - 3;
    r[4] = p[1];
    q = arr + a * b;
    r[5] = q[a];
    r[6] = *(arr + a * b * 2);
    r[7] = *(table + c * d + 1);
    q = arr + c * d;
    r[8] = *q;
    p = table + (uint8_t)(a * b) + m;
    r[9] = *p;
    p = &table[a * b] + m;
    r[10] = *p;
    r[11] = filler.pad[2];
    wp = wtab + a * c;
    w[0] = *wp;
    w[1] = wtab[c * d + 1];
    wq = warr + a * b;
    w[2] = *wq;
    w[3] = *(warr + c * d);
    wp = wtab + a + m;
    w[4] = wp[a];
    s[0] = names[2][0];
    s[1] = names[a][1];
    s[2] = ss[1].name[1];
    s[3] = ss[a - 2].name[0];
    s[4] = *(names[m + 1] + a);
    s[5] = ss[1].name[b - 3];
    STOP();
}
