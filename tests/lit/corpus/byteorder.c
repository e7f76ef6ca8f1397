/* Unsigned bytes ordered against each other (values on both sides of
   80h, equal ones), a byte array indexed past 127 by an unsigned byte, and
   words read through an index added into a word with carries between the
   bytes, a two-level array of words (two scaled indexes in one address),
   and bytes in W tested against 0 (masks, and results of calls).
RUN: %runc %s
RESULT: big lt ge cnt wsum wacc grid gsum bits
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t big[200];
volatile uint8_t x[8], y[8], lt[8], ge[8], cnt;
volatile uint16_t w[6], wsum, wacc;
volatile uint16_t grid[5][7], gsum;
volatile uint8_t bits[8];

/* A byte result arrives in W after a return that leaves Z as it was. */
uint8_t pick(uint8_t v, uint8_t k)
{
    return (uint8_t)(v >> k) & 1;
}

int main(void)
{
    uint8_t i, a, b;
    x[0] = 0; x[1] = 1; x[2] = 0x7F; x[3] = 0x80;
    x[4] = 0xFF; x[5] = 0x80; x[6] = 0x7F; x[7] = 0xFF;
    y[0] = 1; y[1] = 0; y[2] = 0x80; y[3] = 0x7F;
    y[4] = 0xFF; y[5] = 0x80; y[6] = 0xFF; y[7] = 0x00;
    for (i = 0; i < 200; i++)
        big[i] = (uint8_t)(i ^ 0x5A);
    for (i = 0; i < 8; i++) {
        a = x[i];
        b = y[i];
        lt[i] = 0;
        ge[i] = 0;
        if (a < b) lt[i] = 1;
        if (a >= b) ge[i] = 2;
    }
    cnt = 0;
    for (i = 150; i < 200; i++)
        if (big[i - 1] < big[i]) cnt++;
    w[0] = 0x00FF;
    w[1] = 0x0001;
    w[2] = 0xFFFF;
    w[3] = 0x8000;
    w[4] = 0x7FFF;
    w[5] = 0x0101;
    wsum = 0;
    for (i = 0; i < 6; i++)
        wsum += w[i];
    wacc = 0x1234;
    for (i = 5; i < 6; i--)
        wacc += w[i];
    for (i = 0; i < 5; i++)
        for (a = 0; a < 7; a++)
            grid[i][a] = (uint16_t)(i * 300u + a * 41u);
    gsum = 0;
    for (i = 0; i < 5; i++)
        for (a = 0; a < 7; a++)
            gsum += grid[4 - i][a] ^ grid[i][6 - a];
    for (i = 0; i < 8; i++) {
        a = (uint8_t)(0xA5 ^ (i << 5));
        bits[i] = 0;
        if (a & 0x80) bits[i] |= 1;
        if (!(a & 0x04)) bits[i] |= 2;
        if (pick(a, i)) bits[i] |= 4;
        if (!pick(a, 7 - i)) bits[i] |= 8;
    }
    STOP();
}
