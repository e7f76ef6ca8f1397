/* Declarations after statements, in the first clause of a for (each loop
   its own counter, the name used again by a later loop), and in inner
   blocks after statements.
RUN: %runc %s
RESULT: sum prod last
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t sum;
volatile uint16_t prod;
volatile uint8_t last;

int main(void)
{
    sum = 0;
    uint8_t n = 5;  // declared after a statement
    for (uint8_t i = 1; i <= n; i++)
        sum += i;
    prod = 1;
    for (uint8_t i = 1; i <= n; i++) {
        prod *= i;
        uint8_t k = i;  // declared after a statement inside the body
        last = k;
    }
    uint16_t extra = sum * 2;
    sum = extra + prod;
    STOP();
}
