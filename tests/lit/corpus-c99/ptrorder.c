/* A pointer ordered against the address of an element of an array (a walk
   that stops at tab + 6), for constants and for RAM, with <, <=, > and >=,
   on both sides of the comparison and at the edges (equal, one off).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: sumLt sumLe totalGt totalGe flags
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

const uint8_t tab[8] = {1, 2, 3, 4, 5, 6, 7, 8};
uint8_t ram[8] = {10, 20, 30, 40, 50, 60, 70, 80};
uint8_t start;
volatile uint8_t sumLt, sumLe;
volatile uint16_t totalGt, totalGe;
volatile uint8_t flags[18];

static uint8_t walkLt(const uint8_t *p)
{
    uint8_t n = 0;
    for (; p < tab + 6; p++)
        n += *p;
    return n;
}

static uint8_t walkLe(const uint8_t *p)
{
    uint8_t n = 0;
    while (p <= tab + 6) {
        n += *p;
        p++;
    }
    return n;
}

static uint16_t walkGt(uint8_t *p)
{
    uint16_t n = 0;
    for (; p > ram + 1; p--)
        n += *p;
    return n;
}

static uint16_t walkGe(uint8_t *p)
{
    uint16_t n = 0;
    for (; ram + 6 >= p; p++)
        n += *p;
    return n;
}

static uint8_t lt(const uint8_t *p) { return p < tab + 3; }
static uint8_t le(const uint8_t *p) { return p <= tab + 3; }
static uint8_t gt(const uint8_t *p) { return p > tab + 3; }
static uint8_t ge(const uint8_t *p) { return p >= tab + 3; }
static uint8_t rlt(uint8_t *p) { return ram + 4 < p; }
static uint8_t rge(uint8_t *p) { return ram + 4 >= p; }

static void order(uint8_t k, const uint8_t *q)
{
    flags[4 * k] = lt(q);
    flags[4 * k + 1] = le(q);
    flags[4 * k + 2] = gt(q);
    flags[4 * k + 3] = ge(q);
}

static void orderRam(uint8_t k, uint8_t *q)
{
    flags[12 + 2 * k] = rlt(q);
    flags[13 + 2 * k] = rge(q);
}

int main(void)
{
    start = 1;
    sumLt = walkLt(tab + start);
    sumLe = walkLe(tab + start);
    totalGt = walkGt(ram + 6 * start);
    totalGe = walkGe(ram + start);
    order(0, tab + 2);
    order(1, tab + 3);
    order(2, tab + 4);
    orderRam(0, ram + 3);
    orderRam(1, ram + 4);
    orderRam(2, ram + 5);
    STOP();
}
