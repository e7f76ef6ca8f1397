/* Unions initialised through a designated member: the first, and members
   after it that are wider or of another shape than the first, also as a
   structure's member and as array elements.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: u v w s arr
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

union word {
    uint16_t w;
    uint8_t b[2];
};

union mixed {
    uint8_t c;
    uint16_t i;
};

volatile union word u = {.b = {0x34, 0x12}};
volatile union word v = {.w = 0xBEEF};
volatile union mixed w = {.i = 300};

struct holder {
    uint8_t tag;
    union mixed m;
    uint8_t end;
};

volatile struct holder s = {1, .m.i = 0x1234, 9};
volatile union mixed arr[3] = {[0].c = 7, [1] = {.i = 0xA55A}, [2].i = 2};

int main(void)
{
    STOP();
}
