/* A store to a data address where the 18F2A64 has no register, between
   PORTE and LATA.
RESULT: r
*/
#include <stdint.h>
#include "stop.h"

volatile uint8_t r;

int main(void)
{
#ifdef __ZV8
    *(volatile uint8_t *)0xF85 = 1;
#endif
    r = 1;
    STOP();
}
