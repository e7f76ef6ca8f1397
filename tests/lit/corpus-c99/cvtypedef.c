/* Typedefs that carry const or volatile, qualified again where they are
   used: const of a volatile typedef and volatile of a const one.  The
   pointer's own value is an address of each machine's: what is compared
   is what it reads and that it holds the object's address.
RUN: %runc %s
RESULT: out seen same
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

typedef volatile uint8_t vbyte;
typedef const uint16_t cword;
typedef const vbyte cvbyte;

volatile cword limits[3] = {100, 200, 300};
vbyte out[3];
const volatile uint8_t ro = 42;
volatile cvbyte *volatile mirror;
volatile uint8_t seen, same;

int main(void)
{
    const vbyte k = 7;
    for (uint8_t i = 0; i < 3; i++)
        out[i] = (uint8_t)(limits[i] / k);
    out[2] += ro;
    mirror = &ro;
    seen = *mirror;
    same = mirror == &ro;
    STOP();
}
