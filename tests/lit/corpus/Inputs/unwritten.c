/* A result read from a RAM byte that nothing wrote: on the KOR18 device it
   is whatever the RAM held at reset; the host side gives the byte that the
   simulator's first RAM fill puts there, so that only the second run
   differs.
RESULT: r
*/
#include <stdint.h>
#include "stop.h"

volatile uint8_t r;

int main(void)
{
#ifdef __ZV8
    r = *(volatile uint8_t *)0x700;
#else
    r = 0x5A;
#endif
    STOP();
}
