/* Constant tables at the top of program memory, behind a large filler
   table (FILL bytes, given on the command line to push the tables past
   0xFFFF on the 18F4X128, or just below 64K on the 64K devices): elements
   read by name, by constant, unsigned and signed byte index and word
   index, forwards and backwards, and through a pointer (a signed word
   index too), and indexed downwards.  With FILL near
   64K the filler itself spans 0x10000 on the 18F4X128 and an index carries
   into the table pointer's upper byte.
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xFFF8 %s
RUN: %runc-O0 --chip=18F4X128 --driver-option=-DFILL=0xFFF8 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0x4800 %s
RUN: %runc --chip=18F3K64 --driver-option=-DFILL=0xF100 %s
RUN: %runc --chip=18F2A64 --driver-option=-DFILL=0xE000 %s
RUN: %runc-O0 --chip=18F2A64 --driver-option=-DFILL=0xF400 %s
RESULT: a b c d e f g h k m q r s t u v w x z
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifndef FILL
#define FILL 0x100
#endif

/* the tail of the filler lies FILL bytes above its start: with FILL
   near 64K the start lies below 0x10000 and the tail above */
const struct {
    uint8_t pad[FILL];
    uint8_t tail[4];
} filler = {{1, 2, 3}, {0xa1, 0xb2, 0xc3, 0xd4}};
const uint8_t bytes[8] = {11, 22, 33, 44, 55, 66, 77, 88};
const uint16_t words[4] = {0x1234, 0x5678, 0x9abc, 0xdef0};
const uint32_t longs[3] = {0x01020304ul, 0xa0b0c0d0ul, 0x11223344ul};
const uint8_t one = 0x5a;
const uint16_t two = 0xbeef;
const uint32_t four = 0xfeedf00dul;

volatile uint8_t a, b, g, h, k, m;
volatile uint16_t c, d, q;
volatile uint32_t e, r, s;
volatile uint8_t t, u, v, w;
volatile int16_t wback = -2;
volatile uint8_t x, z;
volatile uint16_t three = 3;
volatile uint8_t f;
volatile uint8_t n = 5;
volatile int8_t back = -3;
volatile uint16_t wide = 2;

int main(void)
{
    const uint8_t *p = bytes;
    uint8_t i = n;
    int8_t j = back;
    a = bytes[3];
    b = bytes[i];
    c = words[i & 3];
    d = words[wide];
    e = longs[i - 3];
    f = p[i + 1] + filler.pad[2];
    g = *p;
    h = bytes[i + j];
    k = (bytes + 7)[j];
    m = one;
    q = two;
    r = four;
    s = longs[wide - 1];
    t = filler.tail[3];
    u = filler.tail[i - 3];
    p = filler.tail;
    v = p[wide] + filler.pad[i - 4];
    p = &bytes[6];
    w = p[wback];
    x = filler.tail[3 - three];
    z = filler.pad[three - 1];
    STOP();
}
