/* while, do-while and for loops, with break and continue, counting up and
   down in 8 and 16 bits.
RUN: %runc %s
RESULT: w dw f br co down n16
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t w, dw, f, br, co, n16;
volatile uint8_t down;

int main(void)
{
    uint8_t i;
    uint16_t j;
    w = 0;
    i = 0;
    while (i < 10) {
        w += i;
        i++;
    }
    dw = 0;
    i = 0;
    do {
        dw += 3;
    } while (++i < 5);
    f = 1;
    for (i = 1; i <= 8; i++)
        f = f * 2 + i;
    br = 0;
    for (i = 0;; i++) {
        if (i == 7)
            break;
        br += i;
    }
    co = 0;
    for (i = 0; i < 20; i++) {
        if (i % 3 == 0)
            continue;
        co += i;
    }
    down = 0;
    for (i = 200; i != 0; i -= 8)
        down++;
    n16 = 0;
    for (j = 0; j < 1000; j += 7)
        n16++;
    STOP();
}
