/* Words changed in place through a pointer (members of a volatile
   structure, elements of a volatile array): += and -= by constants, by
   words by name and by computed words; bytes changed in place by -=, &=,
   |= and ^=; a computed word times a constant; and the truth of a
   comparison stored as a byte and as a word.
RUN: %runc %s
RESULT: s w lt eq k bs
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct rec {
    uint8_t tag;
    int16_t a;
    uint16_t b;
};

volatile struct rec s;
volatile uint16_t w[4];
volatile uint8_t lt, eq;
volatile uint16_t k;
volatile uint8_t bs[4];
uint16_t d;

int main(void)
{
    uint8_t i;
    d = 1000;
    s.tag = 7;
    s.a = -5;
    s.b = 0xFFF0;
    s.a += 300;
    s.b += 0x20;
    s.a -= 1;
    s.b -= d;
    s.a += d;
    s.b -= s.a;
    for (i = 0; i < 4; i++) {
        w[i] = i;
        w[i] += d * 3;
        w[i] -= 0x0101;
        w[i] += (uint16_t)(i + 1) * 250;
        bs[i] = (uint8_t)(0x5A + i);
        bs[i] -= 3;
        bs[i] &= 0xF7;
        bs[i] |= i;
        bs[i] ^= 0x81;
    }
    lt = s.a < 1300;
    eq = s.tag == 7;
    k = s.b != 0;
    STOP();
}
