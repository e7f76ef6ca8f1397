/* Sizes of objects that hold pointers, which the pointer analysis gives
   their sizes: the size of an array of pointers and of a structure with a
   pointer member, written in initial values and computed in the code,
   agree with each other and with the elements; the address of an element
   of an array of pointers in an initial value lies at the element the
   code indexes.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: out
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

int32_t g3[2];
static int32_t *table[3] = {&g3[0], &g3[0], &g3[1]};
static int32_t **third = &table[2];
struct holder {
    uint8_t k;
    int32_t *p;
};
static struct holder hs[2] = {{1, &g3[1]}, {2, &g3[0]}};
static uint8_t tableSize = sizeof table;
static uint8_t elementSize = sizeof table[0];
static uint8_t holderSize = sizeof(struct holder);
static uint8_t hsSize = sizeof hs;
static struct holder *lastHolder = &hs[1];
volatile uint8_t out[10];

int main(void)
{
    g3[1] = 4;
    g3[0] = -3;
    out[0] = (uint8_t)**third;
    out[1] = third == &table[2];
    out[2] = tableSize == sizeof table;
    out[3] = elementSize == sizeof table[0];
    out[4] = tableSize == 3 * elementSize;
    out[5] = holderSize == sizeof(struct holder);
    out[6] = hsSize == 2 * holderSize;
    out[7] = (uint8_t)(lastHolder->k + 10 * (uint8_t)*lastHolder->p);
    out[8] = lastHolder == &hs[1];
    out[9] = (uint8_t)*hs[0].p;
    STOP();
}
