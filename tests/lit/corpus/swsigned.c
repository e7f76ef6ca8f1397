/* Switches with runs of case labels on signed values: a signed byte with
   runs either side of zero, and a signed word with runs that cross a
   boundary of its low byte and negative labels, each with a default
   among the cases and fall-through into a shared case.  The values come
   from const tables of bytes and words in program memory, indexed by a
   variable.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: cb cw
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t cb[16];
volatile uint8_t cw[16];

static uint8_t byteClass(int8_t v)
{
    uint8_t k = 0;
    switch (v) {
    case -128: case -127: case -126:
        k = 1;
        break;
    case -3: case -2: case -1:
        k = 2;
    case 0:
        k += 3;
        break;
    default:
        k = 9;
        break;
    case 1: case 2: case 3: case 4:
        k = 4;
        break;
    case 126: case 127:
        k = 5;
        break;
    }
    return k;
}

static uint8_t wordClass(int16_t v)
{
    switch (v) {
    case 254: case 255: case 256: case 257:
        return 1;
    case -257: case -256: case -255:
        return 2;
    default:
        return 7;
    case -1: case 0: case 1:
        return 3;
    case 32767:
    case -32768:
        return 4;
    case 1023: case 1024:
        return 5;
    }
}

int main(void)
{
    static const int8_t bytes[16] = {-128, -127, -125, -3, -1, 0, 1, 4, 5, 126, 127, -126, -2, 3, 100, -4};
    static const int16_t words[16] = {253, 254, 256, 257, 258, -257, -255, -254, -1, 0, 1,
                                      32767, -32768, 1023, 1024, 1025};
    uint8_t i;
    for (i = 0; i < 16; i++) {
        cb[i] = byteClass(bytes[i]);
        cw[i] = wordClass(words[i]);
    }
    STOP();
}
