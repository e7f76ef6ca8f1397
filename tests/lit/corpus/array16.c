/* Arrays of 16-bit values indexed by variables, with 16-bit arithmetic on
   the elements and a running prefix sum.
RUN: %runc %s
RESULT: v pre mx
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile int16_t v[10];
volatile int16_t pre[10];
volatile int16_t mx;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 10; i++)
        v[i] = (int16_t)(i * 1000) - 4500;
    pre[0] = v[0];
    for (i = 1; i < 10; i++)
        pre[i] = pre[i - 1] + v[i];
    mx = v[0];
    for (i = 1; i < 10; i++)
        if (pre[i] > mx)
            mx = pre[i];
    STOP();
}
