/* Fibonacci numbers in 16 bits, iteratively, wrapping past 65535.
Fails until global objects are written (data output); automatic variables
and the temporary area get storage (compiled stack).
XFAIL: *
RUN: %runc %s
RESULT: fib
*/
#include <stdint.h>

volatile uint16_t fib[30];

int main(void)
{
    uint8_t i;
    fib[0] = 0;
    fib[1] = 1;
    for (i = 2; i < 30; i++)
        fib[i] = fib[i - 1] + fib[i - 2];
    return 0;
}
