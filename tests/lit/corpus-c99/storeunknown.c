/* Stores through pointers read from volatile pointers that nothing
   assigns: their targets are unknown, so they have the three bytes of a
   pointer that may hold a program-memory address, and a store through one
   goes to the data address it holds.  The stores run only when a volatile
   flag says so (never here); the program builds and runs.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: seen
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t seen;
uint8_t *volatile any8;
uint16_t *volatile any16;
int32_t *volatile any32;
volatile uint8_t never;

int main(void)
{
    {
        uint8_t *q8 = any8;
        uint16_t *q16 = any16;
        int32_t *q32 = any32;
        if (never) {
            *q8 = 1;
            *q16 |= 0x8001u;
            (*q32)++;
        }
        seen = (uint8_t)(never + 1);
    }
    STOP();
}
