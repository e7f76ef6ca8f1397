/* Pointers of one class assigned to pointers of another: a 1-byte
   pointer to a small const table and a RAM pointer both assigned to a
   pointer that therefore reaches both memories (directly and through a
   conditional expression), which is then read by name, with an index,
   through a parameter and in comparisons; the null pointer and pointer
   equality across the classes.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r t
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t tab[8] = {3, 1, 4, 1, 5, 9, 2, 6};
uint8_t ram[4] = {7, 8, 9, 10};
const uint16_t wt[2] = {500, 600};
uint16_t wr[2] = {700, 800};
volatile uint8_t r[8], t[6];
const uint8_t *sp;
const uint8_t *mp;
uint8_t *dp;
const uint16_t *wp;

static uint8_t rd(const uint8_t *p) { return *p; }

int main(void)
{
    uint8_t i;
    sp = tab + 2;
    dp = ram + 1;
    for (i = 0; i < 2; i++) {
        mp = i ? (const uint8_t *)dp : sp;
        r[i] = *mp;
        r[i + 2] = mp[1];
    }
    mp = sp;
    r[4] = rd(mp);
    mp = dp;
    r[5] = rd(mp + 2);
    r[6] = mp == (const uint8_t *)dp;
    r[7] = sp != (const uint8_t *)0;
    for (i = 0; i < 2; i++) {
        mp = i ? ram + 1 : tab + 2;
        wp = i ? wr : wt;
        if (*mp == 8)
            t[i] = 1;
        if (mp[1] > 4)
            t[i + 2] = 2;
        if (*wp == 700)
            t[i + 4] = 3;
    }
    STOP();
}
