/* The sieve of Eratosthenes below 100 on a byte array, and the primes
   collected in order.
RUN: %runc %s
RESULT: primes count
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t composite[100];
volatile uint8_t primes[25];
volatile uint8_t count;

int main(void)
{
    uint8_t i, j;
    for (i = 0; i < 100; i++)
        composite[i] = 0;
    for (i = 2; i < 10; i++)
        if (!composite[i])
            for (j = i * i; j < 100; j += i)
                composite[j] = 1;
    count = 0;
    for (i = 2; i < 100; i++)
        if (!composite[i])
            primes[count++] = i;
    STOP();
}
