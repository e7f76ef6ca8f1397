/* Compound assignments on plain variables with variable right operands:
   every operator on signed and unsigned 8- and 16-bit variables, shift
   counts held in variables, divisors of every sign.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: u8 s8 u16 s16
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t u8[10];
volatile int8_t s8[10];
volatile uint16_t u16[10];
volatile int16_t s16[10];
volatile uint8_t ka, kb, n;
volatile int8_t ks;
volatile uint16_t kw;
volatile int16_t kv;

int main(void)
{
    uint8_t a, i;
    int8_t c;
    uint16_t w;
    int16_t d;
    ka = 7;
    kb = 3;
    n = 2;
    ks = -5;
    kw = 1234;
    kv = -300;
    for (i = 0; i < 10; i++) {
        a = (uint8_t)(200 - i * 11);
        c = (int8_t)(i * 23 - 100);
        w = (uint16_t)(60000u - i * 4321u);
        d = (int16_t)(i * 3001 - 15000);
        switch (i) {
        case 0: a += ka; c += ks; w += kw; d += kv; break;
        case 1: a -= ka; c -= ks; w -= kw; d -= kv; break;
        case 2: a *= kb; c *= ks; w *= kw; d *= kv; break;
        case 3: a /= kb; c /= ks; w /= kw; d /= kv; break;
        case 4: a %= ka; c %= ks; w %= kw; d %= kv; break;
        case 5: a <<= n; c <<= n; w <<= n; d <<= n; break;
        case 6: a >>= n; c >>= n; w >>= n; d >>= n; break;
        case 7: a &= ka; c &= ks; w &= kw; d &= kv; break;
        case 8: a |= kb; c |= ks; w |= kw; d |= kv; break;
        default: a ^= ka; c ^= ks; w ^= kw; d ^= kv; break;
        }
        u8[i] = a;
        s8[i] = c;
        u16[i] = w;
        s16[i] = d;
    }
    STOP();
}
