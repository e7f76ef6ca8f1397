/* 24-bit floats converted from integers of each width, signed and
   unsigned, and back to integers (the integer part).
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: fb:f24 fw:f24 fl:f24 fub:f24 fuw:f24 ful:f24
RESULT: ib iw it il uw ul
*/
#include <stdint.h>
#include "Inputs/stop.h"

float x, y;
double z;
int8_t sb;
int16_t sw;
int32_t sl;
uint8_t ub;
uint16_t uw0;
uint32_t ul0;
volatile float fb, fw, fl, fub, fuw, ful;
volatile int8_t ib;
volatile int16_t iw;
volatile int32_t it, il;
volatile uint16_t uw;
volatile uint32_t ul;

int main(void)
{
    x = 3.25;
    y = -0.625;
    z = 1000.5;
    sb = -100;
    sw = -12345;
    sl = -1234567L;
    ub = 200;
    uw0 = 54321u;
    ul0 = 3000000000UL;
    fb = sb;
    fw = sw;
    fl = sl;
    fub = ub;
    fuw = uw0;
    ful = ul0;
    ib = (int8_t)(y * 100.0);
    iw = (int16_t)(x * -1000.0);
    it = (int32_t)(z * 10.0);
    il = (int32_t)-z;
    uw = (uint16_t)(z * 50.0);
    ul = (uint32_t)(z * 4096.0);
    STOP();
}
