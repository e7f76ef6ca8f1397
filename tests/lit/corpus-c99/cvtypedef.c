/* Typedefs that carry const or volatile, qualified again where they are
   used: const of a volatile typedef and volatile of a const one.
Fails until the code generator selects 16-bit division and the address of
an object stored in a pointer (712).
XFAIL: *
RUN: %runc %s
RESULT: out mirror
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

int main(void)
{
    const vbyte k = 7;
    for (uint8_t i = 0; i < 3; i++)
        out[i] = (uint8_t)(limits[i] / k);
    out[2] += ro;
    mirror = &ro;
    STOP();
}
