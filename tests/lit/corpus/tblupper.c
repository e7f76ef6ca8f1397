/* Constants read through the table pointer while its upper byte changes:
   a three-byte pointer to a table at an absolute address (above 64K on
   the 18F4X128, so that each read through it loads a non-zero upper
   byte) alternates with reads of constants by name, by index and through
   a pointer into the small constants, which must load the upper byte
   again above 64K or clear it below (on the 18F1A32 and the 18F2A64 the
   table lies below 64K).  Without the absolute table (NOABS) no
   three-byte read is made.
RUN: %runc --chip=18F4X128 %s
RUN: %runc-O0 --chip=18F4X128 %s
RUN: %runc --chip=18F1A32 --driver-option=-DHIGH=0x6000 %s
RUN: %runc --chip=18F2A64 --driver-option=-DHIGH=0xE000 %s
RUN: %runc --chip=18F4X128 --driver-option=-DNOABS %s
RESULT: a b c w
*/
#include <stdint.h>
#include "Inputs/absat.h"
#include "Inputs/stop.h"

#ifndef HIGH
#define HIGH 0x12000
#endif

const uint8_t far3[4] AT(HIGH) = {0xf1, 0xf2, 0xf3, 0xf4};
const uint8_t tab[6] = {1, 2, 3, 4, 5, 6};
const uint16_t words[3] = {0x1234, 0x5678, 0x9abc};
const uint8_t *p3;
const uint8_t *small;
volatile uint8_t a[8], b[8], c[4];
volatile uint16_t w[4];
volatile uint8_t which = 1;

int main(void)
{
    uint8_t i;
    p3 = which ? far3 : tab;
    small = which ? tab + 1 : tab + 2;
    for (i = 0; i < 4; i++) {
        a[i] = p3[i];
        b[i] = tab[i + 1];
        a[i + 4] = *p3;
        b[i + 4] = small[i];
    }
    w[0] = words[1];
    c[0] = *p3;
    w[1] = words[2];
    c[1] = p3[3];
    w[2] = words[0] + tab[5];
    c[2] = p3[1];
    w[3] = *small;
    c[3] = tab[0];
    STOP();
}
