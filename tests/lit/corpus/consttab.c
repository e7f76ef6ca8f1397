/* Tables of constants in program memory read with variable indexes (bytes
   and words, indexes running up and down) and through pointers to const
   data, and a pointer to a constant compared with the constant's address.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: words bytes down walk found
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint16_t wtab[5] = {1000, 2000, 30000, 40000, 65535u};
const uint8_t btab[6] = {9, 8, 7, 250, 128, 1};
const uint8_t marker = 77;

volatile uint16_t words[5];
volatile uint8_t bytes[6];
volatile uint8_t down[6];
volatile uint16_t walk;
volatile uint8_t found;

int main(void)
{
    uint8_t i;
    const uint8_t *p;
    const uint8_t *volatile m;
    for (i = 0; i < 5; i++)
        words[i] = wtab[i];
    for (i = 0; i < 6; i++) {
        bytes[i] = btab[i];
        down[i] = btab[5 - i];
    }
    walk = 0;
    for (p = btab, i = 0; i < 6; i++, p++)
        walk = walk * 3 + *p;
    m = &marker;
    found = (m == &marker) ? *m : 0;
    STOP();
}
