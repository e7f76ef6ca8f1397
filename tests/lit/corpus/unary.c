/* Negation, complement and logical not on signed and unsigned values.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: n8 n16 m8 m16 l
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t a;
int16_t b;
uint8_t c;
uint16_t d;
volatile int8_t n8[2];
volatile int16_t n16[2];
volatile uint8_t m8[2];
volatile uint16_t m16[2];
volatile uint8_t l[6];

int main(void)
{
    a = 100;
    b = -1234;
    c = 1;
    d = 0x0100;
    n8[0] = -a;
    n8[1] = ~a;
    n16[0] = -b;
    n16[1] = ~b;
    m8[0] = -c;
    m8[1] = ~c;
    m16[0] = -d;
    m16[1] = ~d;
    l[0] = !a;
    l[1] = !b;
    l[2] = !(c - 1);
    l[3] = !(d & 0xFF);
    l[4] = !!d;
    l[5] = !0;
    STOP();
}
