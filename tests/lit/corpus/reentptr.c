/* Pointers in frames on the software stack (the locals and parameters of
   reentrant functions): a pointer to RAM bytes and one to words, read,
   indexed (a negative index too), incremented and written through; the
   addresses of RAM objects, constants and elements passed as pointer
   arguments, to a pointer that reaches both memories (two bytes, or
   three with the constants pushed above 0xFFFF by FILL bytes of filler on
   the 18F4X128) and to a const void * that may be null (three bytes);
   a local pointer to both memories assigned addresses.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RUN: %runc --chip=18F4X128 --driver-option=--stack=reentrant --driver-option=-DFILL=0xFFE0 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=--stack=reentrant --driver-option=-DFILL=0xFFE0 %s
RESULT: r rw rs
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifndef FILL
#define FILL 4
#endif

const uint8_t filler[FILL] = {1, 2, 3};
const uint16_t cw[3] = {0x1234, 0x5678, 0x9abc};
uint16_t rwd[3] = {0x1111, 0x2222, 0x3333};
uint8_t rbuf[200];
uint16_t wbuf[4] = {100, 200, 300, 400};
volatile uint8_t k = 2, one = 1;
volatile uint8_t r[6];
volatile uint16_t rw[7];
const char cstr[] = "const";
char rstr[4] = "ram";
volatile char rs[3];

static void body(void)
{
    uint8_t *p;
    uint16_t *w;
    uint8_t i;
    for (i = 0; i < 10; i++)
        rbuf[i] = i * 3;
    p = rbuf + k;
    r[0] = *p;
    r[1] = p[k];
    p++;
    r[2] = *p;
    w = wbuf + k;
    r[3] = (uint8_t)*w;
    r[4] = (uint8_t)(w[-1] >> 1);
    *p = 77;
    r[5] = rbuf[3];
}

/* a local pointer that reaches a string constant and a RAM string,
   assigned their addresses */
static void body2(void)
{
    const char *t;
    t = one ? cstr : rstr;
    rs[0] = t[1];
    t = k == 2 ? rstr : cstr;
    rs[1] = *t;
    rs[2] = t[one];
}

static uint16_t wat(const uint16_t *p, uint8_t i) { return p[i]; }
static uint16_t wat0(const uint16_t *p) { return *p; }
static uint16_t vat(const void *p) { return p ? *(const uint16_t *)p : 7; }

int main(void)
{
    body();
    body2();
    rw[0] = wat(cw, 2);
    rw[1] = wat(rwd, one);
    rw[2] = wat0(cw + 1);
    rw[3] = wat0(&rwd[2]) + filler[one];
    rw[4] = vat(rwd);
    rw[5] = vat(&cw[1]);
    rw[6] = vat(0);
    STOP();
}
