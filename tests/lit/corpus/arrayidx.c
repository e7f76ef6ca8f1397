/* Array indexes formed by subtraction and from other elements: a
   constant less an unsigned, a signed, a volatile and a computed byte, a
   constant less a word, and elements indexed by another element masked
   and shifted.
RUN: %runc %s
RESULT: out w
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t d[310];
volatile uint8_t out[12];
volatile uint8_t vi;
volatile uint16_t w[3];
uint8_t a[8], e[2];

int main(void)
{
    uint8_t i, n;
    int8_t s;
    uint16_t k;
    for (k = 0; k < 310; k++)
        d[k] = (uint8_t)(k * 7 + 1);
    for (i = 0; i < 8; i++)
        a[i] = (uint8_t)((i * 3) & 7);
    n = 0;
    for (i = 0; i < 3; i++)
        out[n++] = d[9 - i];
    for (s = -2; s < 2; s++)
        out[n++] = d[6 - s];
    vi = 2;
    out[n++] = d[5 - vi];
    for (i = 1; i < 3; i++)
        out[n++] = d[11 - (i & 3)];
    i = 0;
    for (k = 1; k < 4; k++)
        w[i++] = d[305 - k];
    for (i = 0; i < 2; i++)
        e[i] = a[(uint8_t)(a[i + 2] + 1) & 7] + a[a[i + 4] >> 1];
    out[11] = (uint8_t)(e[0] + e[1]);
    STOP();
}
