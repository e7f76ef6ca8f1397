/* Fibonacci numbers in 16 bits, iteratively, wrapping past 65535.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: fib
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t fib[30];

int main(void)
{
    uint8_t i;
    fib[0] = 0;
    fib[1] = 1;
    for (i = 2; i < 30; i++)
        fib[i] = fib[i - 1] + fib[i - 2];
    STOP();
}
