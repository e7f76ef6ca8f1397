/* A switch on a byte with dense cases 0..9 and a default, as a jump table
   would serve it.
Fails until global objects are written (data output); automatic variables
and the temporary area get storage (compiled stack); calls reach their
functions (calls); every expression selects code (712 on some trees).
XFAIL: *
RUN: %runc %s
RESULT: out
*/
#include <stdint.h>

volatile uint8_t out[12];

static uint8_t code(uint8_t v)
{
    switch (v) {
    case 0: return 11;
    case 1: return 22;
    case 2: return 33;
    case 3: return 44;
    case 4: return 55;
    case 5: return 66;
    case 6: return 77;
    case 7: return 88;
    case 8: return 99;
    case 9: return 111;
    default: return 250;
    }
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 12; i++)
        out[i] = code(i);
    return 0;
}
