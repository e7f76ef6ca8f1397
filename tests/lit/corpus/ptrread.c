/* Constant data read through pointers of each class: a small const table
   through a 1-byte pointer, a const string through a cast pointer, RAM
   through a data pointer, and a pointer that reaches
   both RAM and const data (told apart at run time); bytes and words through
   p, p[i] and *p++, string literals through const char *, a post-increment
   inside a loop condition, const arrays indexed by variables, and the first
   elements of const arrays read by name.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: small big words lens sums mixw last
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t tab[8] = {3, 1, 4, 1, 5, 9, 2, 6};
const uint16_t wtab[4] = {1000, 2000, 0xBEEF, 7};
const char msg[] = "hello";
char ram[] = "ab";
uint16_t rw[3] = {0x1234, 0xFFFF, 0x8001};

volatile uint8_t small[4], big[3], lens[5], sums[2], last;
volatile uint16_t words[4], mixw[4];

static uint8_t at(const uint8_t *p, uint8_t i) { return p[i]; }
static uint16_t wordat(const uint16_t *p, uint8_t i) { return p[i]; }
static uint8_t len(const char *s)
{
    uint8_t n = 0;
    while (*s++)
        n++;
    return n;
}
static uint8_t len2(const char *s)
{
    uint8_t n = 0;
    char c;
    for (;;) {
        c = *s++;
        if (c == 0)
            break;
        n++;
    }
    return n;
}
static uint8_t sum(const uint8_t *p, uint8_t n)
{
    uint8_t t = 0;
    while (n--)
        t += *p++;
    return t;
}

int main(void)
{
    uint8_t i, j;
    i = 5;
    small[0] = at(tab, i);
    small[1] = at(tab, 0);
    small[2] = tab[i + 2];
    small[3] = *(tab + 3);
    j = 1;
    big[0] = msg[j];
    big[1] = "xyz"[j + 1];
    big[2] = at((const uint8_t *)msg, 4);
    words[0] = wordat(wtab, 2);
    words[1] = wtab[j + 2];
    words[2] = wordat(rw, 1);
    words[3] = wtab[0] + wtab[1];
    mixw[0] = wordat(rw, 0);
    mixw[1] = wordat(rw, 2);
    mixw[2] = wordat(wtab, 3);
    mixw[3] = wordat(wtab, 1);
    lens[0] = len(msg);
    lens[1] = len(ram);
    lens[2] = len("abcdefg");
    lens[3] = len2(msg);
    lens[4] = len2(ram);
    sums[0] = sum(tab, 8);
    sums[1] = sum((const uint8_t *)ram, 2);
    last = 0;
    for (i = 0; i < 8; i++)
        if (tab[i] > last)
            last = tab[i];
    STOP();
}
