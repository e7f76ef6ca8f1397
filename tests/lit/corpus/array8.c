/* Byte arrays indexed by variables: filling, reversing and summing, and
   indexes computed from other elements.
RUN: %runc %s
RESULT: a b sum
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t a[16], b[16];
volatile uint16_t sum;

int main(void)
{
    uint8_t i, j, t;
    for (i = 0; i < 16; i++)
        a[i] = (uint8_t)(i * 17 + 3);
    for (i = 0, j = 15; i < j; i++, j--) {
        t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
    for (i = 0; i < 16; i++)
        b[i] = a[a[i] & 15];
    sum = 0;
    for (i = 0; i < 16; i++)
        sum += b[i];
    STOP();
}
