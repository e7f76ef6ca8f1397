/* Words multiplied in place: by an unsigned byte, by constants below and
   above 255, by another word and by themselves, by computed words and a
   signed byte, signed and unsigned, volatile globals, locals and array
   elements; the low bytes of the cross products carry into the result's
   high byte.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: a b c d e f g h k arr sum wide by_signed_byte
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t a, b, c, d, e, f;
volatile int16_t g, h, k;
volatile uint16_t arr[4] = {0x0102, 0xABCD, 0x7FFF, 0x8001};
volatile uint16_t word_in = 0x1234;
volatile uint8_t byte_in = 0xF3;
volatile int16_t signed_in = -7;
volatile int8_t signed_byte = -5;
volatile uint16_t sum, wide;
volatile int16_t by_signed_byte;

static uint16_t scale(uint16_t x, uint8_t by, uint16_t m)
{
    x *= by;
    x *= 0xFEDC;
    x *= m;
    return x;
}

int main(void)
{
    uint8_t i;
    int8_t sb = signed_byte;
    uint8_t n = byte_in;
    uint16_t m = word_in;
    int16_t s = signed_in;
    int16_t local = 321;
    a = 0x0102;
    b = 0xABCD;
    c = 0x00FF;
    d = 0x7FFF;
    e = 77;
    g = -1234;
    h = 5;
    a *= n;
    b *= 10;
    c *= 0x0301;
    d *= m;
    e *= e;
    f = scale(0x8001, n, m);
    g *= 25;
    h *= s;
    local *= s;
    local *= -300;
    k = local;
    for (i = 0; i < 4; i++) {
        arr[i] *= 0x0301;
        arr[i] *= n;
    }
    arr[1] *= 10;
    sum = 0x1234;
    sum *= m + n;
    wide = 0x00F3;
    wide *= (uint16_t)(m * n);
    by_signed_byte = -300;
    by_signed_byte *= sb;
    STOP();
}
