/* Constant tables in program memory above 0x4000 on the 18F4X128, read
   with a variable index running up and down: the address must reach the
   table pointer whole (FSR0's high byte has too few bits to carry it).
RUN: %runc --chip=18F4X128 %s
RESULT: w b down first
*/
#include <stdint.h>
#include "Inputs/stop.h"

const uint8_t pad[18000] = {1};
const uint16_t tab[4] = {1000, 2000, 3000, 4000};
const uint8_t btab[4] = {9, 8, 7, 6};
volatile uint16_t w[4];
volatile uint8_t b[4];
volatile uint8_t down[4];
volatile uint8_t first;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 4; i++) {
        w[i] = tab[i];
        b[i] = btab[i];
        down[i] = btab[3 - i];
    }
    first = pad[0];
    STOP();
}
