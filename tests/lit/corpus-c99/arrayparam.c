/* static and qualifiers in array parameters: [static 4], [const] and
   [restrict] are pointers of those qualifiers.
RUN: %runc %s
RESULT: first second third
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t first, second;
volatile uint8_t third;
uint8_t values[4] = {5, 6, 7, 8};

static uint16_t sum4(const uint8_t v[static 4])
{
    return v[0] + v[1] + v[2] + v[3];
}

static uint16_t walk(uint8_t v[const], uint8_t n)
{
    uint16_t t = 0;
    for (uint8_t i = 0; i < n; i++)
        t = t * 3 + v[i];
    return t;
}

static void bump(uint8_t v[restrict static 1])
{
    v[0] += 100;
}

int main(void)
{
    first = sum4(values);
    second = walk(values, 4);
    bump(values);
    third = values[0];
    STOP();
}
