/* Bit variables: set, cleared, copied, loaded from the lowest bit of a
   byte, word or long and from comparisons, toggled and combined with
   other bits, tested as conditions, compared, read as values and returned
   by functions (on the compiled stack and on the software stack); each bit
   lives in its own bit of a shared byte, so a store to one leaves its
   neighbours alone.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RESULT: seen counts value word logic mixed from wide
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifndef __ZV8
#define __bit uint8_t
#endif

__bit ready, busy, parity, copy;
volatile uint8_t seen[6];
volatile uint8_t counts[2];
volatile uint8_t value;
volatile uint16_t word;
volatile uint8_t logic[6];
volatile uint8_t mixed[8];
volatile uint8_t from[6];
volatile uint8_t wide[4];
/* low bytes of 0 or 1: the host's byte keeps the same value as the bit */
volatile uint16_t w16 = 0x0301, w16z = 0x0100;
volatile uint32_t l32 = 0x04050601, l32z = 0x01000000;

static __bit above(uint8_t v, uint8_t limit)
{
    return v > limit;
}

static __bit odd(uint8_t v)
{
    if (v & 1)
        return 1;
    return 0;
}

static __bit same(void)
{
    return ready;
}
uint8_t in[5] = {3, 0, 6, 1, 7};

int main(void)
{
    uint8_t i, v;
    ready = 1;
    busy = 0;
    seen[0] = ready;
    seen[1] = busy;
    for (i = 0; i < 5; i++) {
        parity = in[i] & 1;
        if (parity)
            counts[0]++;
        if (!parity)
            counts[1]++;
    }
    copy = ready;
    ready = busy;
    busy = copy;
    seen[2] = ready;
    seen[3] = busy;
    seen[4] = copy;
    parity = 0;
    seen[5] = parity + copy;
    value = busy ? 0x5A : 0xA5;
    word = copy;
    for (i = 0; i < 5; i++) {
        ready = in[i] > 2;
        busy = !ready;
        if (ready && !busy)
            logic[0]++;
        if (ready == busy)
            logic[1]++;
        if (ready != copy)
            logic[2]++;
        parity = ready != busy;
        logic[3] += parity;
        logic[4] += !ready;
        logic[5] += ready == copy;
    }
    for (i = 0; i < 4; i++) {
        ready = i & 1;
        busy = (i >> 1) & 1;
        copy = ready;
        copy |= busy;
        mixed[i] = copy;
        copy = ready;
        copy &= busy;
        mixed[i] += copy << 1;
        copy = ready;
        copy ^= busy;
        mixed[i] += copy << 2;
        copy ^= 1;
        mixed[i + 4] = copy;
        copy |= 1;
        mixed[i + 4] += copy << 1;
    }
    for (i = 0; i < 5; i++) {
        parity = above(in[i], 2);
        from[0] += parity;
        if (odd(in[i]))
            from[1]++;
        v = odd(in[i]);
        v += above(in[i], 5);
        from[2] += v;
    }
    ready = 1;
    busy = same();
    from[3] = busy;
    ready = 0;
    from[4] = same();
    from[5] = !odd(3);
    copy = w16;
    wide[0] = copy;
    copy = w16z;
    wide[1] = copy;
    copy = l32;
    wide[2] = copy;
    copy = l32z;
    wide[3] = copy;
    STOP();
}
