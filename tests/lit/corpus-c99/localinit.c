/* Initialisers of automatic aggregates whose values are not constant:
   a structure and an array given values of variables, and an array
   compound literal with a variable element; nested members and elements
   reached by designators, values replaced by later designators, and a
   structure compound literal with variable members, each given again at
   every call, and the address of one.
RUN: %runc %s
RESULT: q arr lit pair_a pair_b grid swap_a swap_b pointed
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct p {
    uint8_t a;
    uint16_t b;
};

volatile struct p q;
volatile uint8_t arr[3];
volatile uint16_t lit;
struct pp {
    struct p first, second;
};
volatile uint8_t pair_a[4];
volatile uint16_t pair_b[4];
volatile uint8_t grid[8];
volatile uint8_t swap_a[2];
volatile uint16_t swap_b[2];
volatile uint16_t pointed;

static uint16_t first_plus_second(const uint16_t *v) { return v[0] + v[1]; }

static void swap(uint8_t a, uint16_t b, uint8_t n)
{
    struct p s = (struct p){(uint8_t)b, a};
    swap_a[n] = s.a;
    swap_b[n] = s.b;
}

static uint16_t through(uint8_t a, uint16_t i)
{
    struct p *lp = &(struct p){a, i};
    return lp->b + lp->a;
}

static void fill(uint8_t a, uint16_t i, uint8_t n)
{
    struct pp w = {.second = {a, i}, .first.b = i + 1, .second.a = 9, a};
    uint8_t g[4] = {[2] = a, [0] = 1, a + 1, [2] = a + 2};
    pair_a[2 * n] = w.first.a;
    pair_b[2 * n] = w.first.b;
    pair_a[2 * n + 1] = w.second.a;
    pair_b[2 * n + 1] = w.second.b;
    for (uint8_t c = 0; c < 4; c++)
        grid[4 * n + c] = g[c];
}

int main(void)
{
    uint8_t a = 5;
    uint16_t i = 300;
    struct p s = {a, 2};
    q = s;
    uint8_t t[3] = {a, a + 1};
    for (uint8_t k = 0; k < 3; k++)
        arr[k] = t[k];
    lit = first_plus_second((uint16_t[]){i, 1});
    fill(3, 1000, 0);
    fill(7, 2000, 1);
    swap(1, 0x1234, 0);
    swap(a, i, 1);
    pointed = through(a, i);
    STOP();
}
