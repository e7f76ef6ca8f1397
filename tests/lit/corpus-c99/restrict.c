/* restrict-qualified pointer parameters and locals: a copy and a sum
   through restrict pointers.
RUN: %runc %s
RESULT: dst total
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t dst[5];
volatile uint16_t total;
uint8_t src[5] = {1, 2, 3, 4, 250};
uint8_t buf[5];

static void copy(uint8_t *restrict to, const uint8_t *restrict from, uint8_t n)
{
    while (n--)
        *to++ = *from++;
}

static uint16_t add(const uint8_t *restrict p, uint8_t n)
{
    uint16_t t = 0;
    for (uint8_t i = 0; i < n; i++)
        t += p[i];
    return t;
}

int main(void)
{
    copy(buf, src, 5);
    uint8_t *restrict q = buf;
    for (uint8_t i = 0; i < 5; i++)
        dst[i] = q[i];
    total = add(buf, 5);
    STOP();
}
