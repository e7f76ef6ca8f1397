/* Unsigned bytes ordered against each other (values on both sides of
   80h, equal ones), a byte array indexed past 127 by an unsigned byte, and
   words read through an index added into a word with carries between the
   bytes, and a two-level array of words (two scaled indexes in one address).
RUN: %runc %s
RESULT: big lt ge cnt wsum wacc grid gsum
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t big[200];
volatile uint8_t x[8], y[8], lt[8], ge[8], cnt;
volatile uint16_t w[6], wsum, wacc;
volatile uint16_t grid[5][7], gsum;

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
    STOP();
}
