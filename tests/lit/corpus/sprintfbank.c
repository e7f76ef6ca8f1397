/* sprintf as in sprintf.c, with buffers large enough that the compiled
   stack of main and of the printf functions spills out of bank 0.
Fails until the value a call passes in bank 0 survives the bank changes
around it: the sign of a negative number is lost (dp_integer's
"negative" reads 0).  The ELF file is not checked, as in sprintf.c.
XFAIL: *
RUN: %runc-noelf %s
RESULT: line numbers text count1 count2
*/
#include <stdint.h>
#include <stdio.h>
#include "Inputs/stop.h"

volatile char line[40];
volatile char numbers[40];
volatile char text[24];
volatile int16_t count1, count2;
volatile int16_t seed = 1234;

static void copy(volatile char *to, const char *from, int n)
{
    int i;
    for (i = 0; i < n; i++)
        to[i] = from[i];
}

int main(void)
{
    char buf[40];
    int16_t i;
    int16_t neg = -seed;
    uint16_t big = 40000u;
    for (i = 0; i < 40; i++)
        buf[i] = '.';
    count1 = (int16_t)sprintf(buf, "%d|%u|%x|%X|%c|%%", (int)neg, (unsigned)big, 0xbeefu, 0xbeefu,
                              'Z');
    copy(line, buf, 40);
    for (i = 0; i < 40; i++)
        buf[i] = '.';
    count2 = (int16_t)sprintf(buf, "[%5d][%-5d][%3u][%-3x]", -42, 7, 9u, 10u);
    copy(numbers, buf, 40);
    for (i = 0; i < 24; i++)
        buf[i] = '.';
    sprintf(buf, "%s=%s!", "key", i > 3 ? "big" : "small");
    copy(text, buf, 24);
    STOP();
}
