/* A pointer that reaches both a RAM array and a constant table at an
   absolute address above 64K (the 18F4X128), read for each: the pointer
   takes three bytes, a data address marked in its upper byte.
RUN: %runc --chip=18F4X128 %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/absat.h"
#include "Inputs/stop.h"

const uint8_t hi[4] AT(0x12000) = {1, 2, 3, 4};
uint8_t ram[4] = {5, 6, 7, 8};
const uint8_t *mp;
volatile uint8_t r[2];
volatile uint8_t which = 1;

int main(void)
{
    mp = which ? hi : (const uint8_t *)ram;
    r[0] = *mp;
    mp = which ? (const uint8_t *)ram + 1 : hi;
    r[1] = *mp;
    STOP();
}
