/* A pointer compared with the address of an element of an array (the end
   of a walk, p != tab + 6), for constants and for RAM, with == and !=.
RUN: %runc %s
RESULT: sum total hit miss
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

const uint8_t tab[8] = {1, 2, 3, 4, 5, 6, 7, 8};
uint8_t ram[8] = {10, 20, 30, 40, 50, 60, 70, 80};
uint8_t start;
volatile uint8_t sum;
volatile uint16_t total;
volatile uint8_t hit, miss;

static uint8_t walkConst(const uint8_t *p)
{
    uint8_t n = 0;
    while (p != tab + 6) {
        n += *p;
        p++;
    }
    return n;
}

static uint16_t walkRam(uint8_t *p)
{
    uint16_t n = 0;
    for (; p != ram + 7; p++)
        n += *p;
    return n;
}

static uint8_t atEnd(const uint8_t *p) { return p == tab + 3; }

int main(void)
{
    start = 1;
    sum = walkConst(tab + start);
    total = walkRam(ram + start);
    hit = atEnd(tab + 3 * start);
    miss = atEnd(tab + 2 * start);
    STOP();
}
