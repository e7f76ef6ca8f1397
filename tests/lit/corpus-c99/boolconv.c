/* Conversions to _Bool at run time: any value other than 0 becomes 1 for
   bytes, words, 32-bit integers and pointers, values by name and computed
   ones, with bits only above the low byte or only in the sign, and the
   values of comparisons, && and || stored into bools.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: from8 from16 from32 fromptr computed logic
*/
#include <stdbool.h>
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile bool from8[3], from16[4], from32[4], fromptr[3], computed[4], logic[4];
volatile uint8_t in8[3] = {0, 1, 0x80};
volatile uint16_t in16[4] = {0, 0x100, 0x8000, 2};
volatile uint32_t in32[4] = {0, 0x10000, 0x80000000, 0x1000000};
volatile int16_t sin16 = -256;
uint8_t target;
uint8_t *volatile vp;
uint8_t *volatile vnull;

static bool nonzero16(uint16_t v) { return v; }
static bool nonzero32(uint32_t v) { return v; }

int main(void)
{
    for (uint8_t i = 0; i < 3; i++)
        from8[i] = in8[i];
    for (uint8_t i = 0; i < 4; i++) {
        from16[i] = nonzero16(in16[i]);
        from32[i] = nonzero32(in32[i]);
    }
    vp = &target;
    fromptr[0] = vp;
    fromptr[2] = vp + in8[1];
    fromptr[1] = vnull;
    uint16_t w = in16[1];
    computed[0] = (bool)(w - 0x100);
    computed[1] = (bool)(uint16_t)(w * 3);
    computed[2] = (bool)(in8[2] & 0x80);
    computed[3] = (bool)sin16;
    uint8_t a = in8[1], b = in8[2];
    logic[0] = a && b;
    logic[1] = a && in8[0];
    logic[2] = in8[0] || b;
    logic[3] = a < b;
    STOP();
}
