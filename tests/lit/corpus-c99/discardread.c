/* Volatile objects of every width read through pointers for the read
   alone ("*p;"), and a call whose result, a member of a structure with a
   volatile member, nobody keeps.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t g8 = 3;
volatile uint16_t g16 = 4;
volatile uint32_t g32 = 5;
volatile uint64_t g64 = 6;
volatile float gf = 7;
struct S0 { uint8_t f0; volatile uint8_t f2; uint8_t f3; };
static struct S0 s0 = {1, 2, 3};
volatile uint16_t r;

static uint8_t third(void) { return s0.f3; }

int main(void)
{
    volatile uint8_t *p8 = &g8;
    volatile uint16_t *p16 = &g16;
    volatile uint32_t *p32 = &g32;
    volatile uint64_t *p64 = &g64;
    volatile float *pf = &gf;
    *p8;
    *p16;
    *p32;
    *p64;
    *pf;
    third();
    r = *p8 + *p16 + (uint16_t)*p32 + (uint16_t)*p64 + third();
    STOP();
}
