/* Comparisons of addresses the linker fixes (the same object at two
   offsets, by index and by pointer arithmetic): their truth is known
   before the program runs.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: c
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t tab[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
uint8_t buf[10];
uint16_t wb[6];
volatile uint8_t c[6];

int main(void)
{
    c[0] = tab + 4 == &tab[4];
    c[1] = buf + 2 != &buf[2];
    c[2] = &wb[3] > &wb[1];
    c[3] = &tab[9] <= tab + 2;
    c[4] = wb + 5 >= &wb[5];
    c[5] = &buf[1] < buf + 1;
    STOP();
}
