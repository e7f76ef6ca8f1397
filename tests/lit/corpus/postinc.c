/* Post-increments and post-decrements whose old value a condition reads
   (while ((c = *p++) != 0), while (n-- > 0), if (m--)), an index used only
   on the left of stores (d[k++] = c), and a pointer walked in a loop
   condition: the change follows the read, and the index keeps its stores.
RUN: %runc %s
RESULT: copy len count left taken rest sum
*/
#include <stdint.h>
#include "Inputs/stop.h"

static const char text[] = "walk";
volatile char copy[8];
volatile uint8_t len, count, taken, rest;
volatile int16_t left;
volatile uint16_t sum;
volatile uint8_t three = 3;

static uint8_t copyText(const char *p)
{
    char d[8];
    char c;
    int k = 0;
    uint8_t i;
    for (i = 0; i < 8; i++)
        d[i] = '.';
    while ((c = *p++) != '\0')
        d[k++] = c;
    d[k] = '\0';
    for (i = 0; i < 8; i++)
        copy[i] = d[i];
    return (uint8_t)k;
}

static uint16_t sumBytes(const uint8_t *p, uint8_t n)
{
    uint16_t s = 0;
    while (n-- > 0)
        s += *p++;
    return s;
}

int main(void)
{
    static const uint8_t bytes[5] = {10, 20, 30, 40, 250};
    int16_t n = three;
    uint8_t m = three;
    len = copyText(text);
    count = 0;
    while (n-- > 0)
        ++count;
    left = n;
    taken = 0;
    if (m--)
        taken = m;
    rest = 0;
    m = 0;
    if (m--)
        rest = 1;
    rest += m;
    sum = sumBytes(bytes, 5);
    STOP();
}
