/* Compound assignments on 32- and 24-bit locals and parameters of
   reentrant functions, which live in the frame on the software stack
   (Inputs/compoundops.h at each width).
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: a1 a2 a3 a4 t1 t2 t3 t4
*/
#include <stdint.h>
#include "Inputs/stop.h"

#include "Inputs/int24.h"

#define OPS ops32
#define LEVELS levels32
#define ws int32_t
#define wu uint32_t
#define ALLBITS 0xFFFFFFFFUL
#define TOPBIT 0x80000000UL
#include "Inputs/compoundops.h"
#undef OPS
#undef LEVELS
#undef ws
#undef wu
#undef ALLBITS
#undef TOPBIT

#define OPS ops24
#define LEVELS levels24
#define ws s24
#define wu u24
#define ALLBITS 0xFFFFFFUL
#define TOPBIT 0x800000UL
#include "Inputs/compoundops.h"

volatile int32_t a1, a2, t1, t2;
volatile uint32_t a3, a4, t3, t4;

int main(void)
{
    a1 = ops32(100000L, -2345L, 0x12345678UL, 3);
    a2 = ops32(-7000000L, 7000010L, 0xFEDCBA98UL, -5);
    a3 = levels32(0x01234567UL, 7);
    a4 = levels32(1UL, 0);
    t1 = ops24(100000L, -2345L, 0x123456UL, 3);
    t2 = ops24(-70000L, 70010L, 0xFEDCBAUL, -5);
    t3 = levels24(0x012345UL, 7);
    t4 = levels24(1UL, 0);
    STOP();
}
