/* A bitwise CRC-8 (polynomial 0x07) over a message, and its check.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: crc check
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t msg[9];
volatile uint8_t crc, check;

static uint8_t crc8(uint8_t n)
{
    uint8_t c = 0, i, b;
    for (i = 0; i < n; i++) {
        c ^= msg[i];
        for (b = 0; b < 8; b++)
            if (c & 0x80)
                c = (uint8_t)(c << 1) ^ 0x07;
            else
                c <<= 1;
    }
    return c;
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 8; i++)
        msg[i] = '1' + i;
    crc = crc8(8);
    msg[8] = crc;
    check = crc8(9);
    STOP();
}
