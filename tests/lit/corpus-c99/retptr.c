/* Pointers returned by functions and read by their callers: a conversion
   that writes digits into a buffer and returns the buffer (the pointer
   fits in one byte, and the caller must read the byte the callee
   returns), the same through a function pointer, and a function that
   returns one of two objects.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: text first which
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

static char buf[8];
volatile char text[8];
volatile uint8_t first[4];
volatile uint16_t which[2];
uint16_t left = 10, right = 20;
volatile uint8_t sel = 1;

static char *utoa_(uint16_t v, char *out)
{
    char tmp[6];
    uint8_t n = 0;
    char *p = out;
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n)
        *p++ = tmp[--n];
    *p = 0;
    return out;
}

static uint16_t *side(uint8_t s) { return s ? &right : &left; }

int main(void)
{
    char *s = utoa_(0, buf);
    first[0] = (uint8_t)s[0];
    char *(*conv)(uint16_t, char *) = utoa_;
    s = conv(305, buf);
    first[1] = (uint8_t)s[0];
    first[2] = (uint8_t)s[2];
    s = utoa_(65535u, buf);
    first[3] = (uint8_t)s[4];
    for (uint8_t i = 0; i < 8; i++)
        text[i] = buf[i];
    *side(sel) += 5;
    *side(0) += 1;
    which[0] = left;
    which[1] = right;
    STOP();
}
