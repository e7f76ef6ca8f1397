/* sprintf into buffers: the driver compiles the tailored printf for the
   formats the program uses (%d with negative numbers, %u, %x, %X, %s, %c,
   %%, a width, the '-' flag, %ld, %lu and %lx of 32-bit values), whose
   variable arguments are read from the compiled stack; the buffers must
   hold what the host's sprintf writes, and so must the counts it returns.
   (sprintfbank.c and the C99 corpus build this source with other sizes
   and in C99.)
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: line numbers text longs count1 count2
*/
#include <stdint.h>
#include <stdio.h>
#include "Inputs/stop.h"

/* The sizes of the buffers: the work buffer takes the longest. */
#ifndef SP_LINE
#define SP_LINE 28
#define SP_NUMBERS 26
#define SP_TEXT 12
#endif
#define SP_LONGS 24

volatile char line[SP_LINE];
volatile char numbers[SP_NUMBERS];
volatile char text[SP_TEXT];
volatile char longs[SP_LONGS];
volatile int32_t lseed = -100000L;
volatile int16_t count1, count2;
volatile int16_t seed = 1234;

static void copy(volatile char *to, const char *from, int n)
{
    int i;
    for (i = 0; i < n; i++)
        to[i] = from[i];
}

static void fill(char *buf, int n)
{
    int i;
    for (i = 0; i < n; i++)
        buf[i] = '.';
}

int main(void)
{
    char buf[SP_LINE];
    int16_t neg = -seed;
    uint16_t big = 40000u;
    fill(buf, SP_LINE);
    count1 = (int16_t)sprintf(buf, "%d|%u|%x|%X|%c|%%", (int)neg, (unsigned)big, 0xbeefu, 0xbeefu,
                              'Z');
    copy(line, buf, SP_LINE);
    fill(buf, SP_NUMBERS);
    count2 = (int16_t)sprintf(buf, "[%5d][%-5d][%3u][%-3x]", -42, 7, 9u, 10u);
    copy(numbers, buf, SP_NUMBERS);
    fill(buf, SP_TEXT);
    sprintf(buf, "%s=%s!", "key", seed > 3 ? "big" : "small");
    copy(text, buf, SP_TEXT);
    fill(buf, SP_LONGS);
    sprintf(buf, "%ld|%lu|%lx", (long)lseed, (unsigned long)3000000000UL,
            (unsigned long)0xdeadbeefUL);
    copy(longs, buf, SP_LONGS);
    STOP();
}
