/* sprintf into buffers in C99: the driver compiles the C99 library's
   printf tailored by its own feature macros for the formats the program
   uses (%d with negative numbers, %u, %x, %X, %s, %c, %%, a width, the '-'
   flag), whose variable arguments are read from the compiled stack; the
   buffers must hold what the host's sprintf writes, and so must the counts
   it returns.
The ELF file is not checked until the debug information gives sibling
blocks ranges that do not overlap (llvm-dwarfdump --verify: "DIEs have
overlapping address ranges" in doprnt.c).
RUN: %runc-noelf %s
RESULT: line numbers text count1 count2
*/
#include <stdint.h>
#include <stdio.h>
#include "../corpus/Inputs/stop.h"

volatile char line[28];
volatile char numbers[26];
volatile char text[12];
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
    char buf[28];
    int16_t i;
    int16_t neg = -seed;
    uint16_t big = 40000u;
    for (i = 0; i < 28; i++)
        buf[i] = '.';
    count1 = (int16_t)sprintf(buf, "%d|%u|%x|%X|%c|%%", (int)neg, (unsigned)big, 0xbeefu, 0xbeefu,
                              'Z');
    copy(line, buf, 28);
    for (i = 0; i < 28; i++)
        buf[i] = '.';
    count2 = (int16_t)sprintf(buf, "[%5d][%-5d][%3u][%-3x]", -42, 7, 9u, 10u);
    copy(numbers, buf, 26);
    for (i = 0; i < 12; i++)
        buf[i] = '.';
    sprintf(buf, "%s=%s!", "key", i > 3 ? "big" : "small");
    copy(text, buf, 12);
    STOP();
}
