/* A bubble sort of 16 signed bytes, with an early exit when a pass makes
   no swap.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: v passes
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int8_t v[16];
volatile uint8_t passes;

int main(void)
{
    uint8_t i, n, swapped;
    for (i = 0; i < 16; i++)
        v[i] = (int8_t)((i * 37 + 11) & 0xFF);
    n = 16;
    passes = 0;
    do {
        swapped = 0;
        for (i = 1; i < n; i++)
            if (v[i - 1] > v[i]) {
                int8_t t = v[i];
                v[i] = v[i - 1];
                v[i - 1] = t;
                swapped = 1;
            }
        n--;
        passes++;
    } while (swapped);
    STOP();
}
