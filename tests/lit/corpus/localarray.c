/* Automatic arrays with initial values: a word array, a byte array sized
   by its list, a char array given a string, and arrays with fewer values
   than elements (the rest are zero), each given its values again at every
   call.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: words bytes text total
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t words[4];
volatile uint8_t bytes[5];
volatile char text[6];
volatile uint16_t total;

static uint16_t weigh(uint8_t n)
{
    uint16_t w[4] = {1000, 200, 30, 4};
    uint8_t k[] = {1, 2, 3};
    uint16_t s = 0;
    uint8_t i;
    for (i = 0; i < 4; i++) {
        s += w[i] * k[i % 3];
        w[i] = 0;
    }
    return s + n;
}

int main(void)
{
    uint16_t w[4] = {0x1234, 0xFFFF, 7};
    uint8_t b[5] = {9, 8};
    char t[6] = "zv8";
    uint8_t i;
    for (i = 0; i < 4; i++)
        words[i] = w[i];
    for (i = 0; i < 5; i++)
        bytes[i] = b[i];
    for (i = 0; i < 6; i++)
        text[i] = t[i];
    total = weigh(1);
    total += weigh(2);
    STOP();
}
