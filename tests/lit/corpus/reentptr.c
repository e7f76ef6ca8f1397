/* Pointers held in a frame on the software stack (the locals of a
   reentrant function): a pointer to RAM bytes and one to words, read,
   indexed (a negative index too), incremented and written through.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/stop.h"
uint8_t rbuf[200];
uint16_t wbuf[4] = {100, 200, 300, 400};
volatile uint8_t k = 2;
volatile uint8_t r[6];
static void body(void)
{
    uint8_t *p;
    uint16_t *w;
    uint8_t i;
    for (i = 0; i < 10; i++) rbuf[i] = i * 3;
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
int main(void)
{
    body();
    STOP();
}
