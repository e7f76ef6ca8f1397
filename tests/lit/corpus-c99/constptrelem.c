/* A const pointer initialised with the address of an element of a
   two-dimensional array reads and writes elements, not rows, whatever the
   element's width.
RUN: %runc %s
RESULT: s16 s32 s8 rows
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile int16_t s16;
volatile int32_t s32;
volatile int8_t s8;
volatile uint16_t rows;

static int16_t a16[4][2];
static int32_t a32[3][3];
static int8_t a8[2][5];
static int16_t *const p16 = &a16[0][0];
static int32_t *const p32 = &a32[1][0];
static int8_t *const p8 = &a8[1][2];
static int16_t *const q16 = &a16[2][1];

int main(void)
{
    *p16 = -1234;
    *q16 = 77;
    p16[1] = 5;
    *p32 = 0x12345678L;
    p32[2] = -3;
    *p8 = -9;
    p8[-1] = 4;
    s16 = a16[0][0] + a16[0][1] + a16[2][1];
    s32 = a32[1][0] + a32[1][2] + a32[0][0];
    s8 = (int8_t)(a8[1][2] * a8[1][1]);
    rows = (uint16_t)(*q16 + (*p16 & 0xFF));
    STOP();
}
