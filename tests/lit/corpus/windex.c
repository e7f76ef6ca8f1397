/* The first byte parameter, which arrives in W, used only as an index: it
must still be stored on entry for the address arithmetic that reads it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2 r3
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct pair {
    uint8_t a, b;
};

uint8_t arr[4];
uint16_t wide[4];
struct pair prs[3];
volatile uint8_t r1, r3;
volatile uint16_t r2;

void put8(uint8_t n, uint8_t v) { arr[n] = v; }
void put16(uint8_t n, uint16_t v) { wide[n] = v; }
void putb(uint8_t n, uint8_t v) { prs[n].b = v; }
uint8_t get8(uint8_t n) { return arr[n]; }

int main(void)
{
    put8(1, 0x11);
    put8(3, 0x33);
    put16(2, 0xA55A);
    putb(2, 0x42);
    r1 = get8(3) + arr[1];
    r2 = wide[2];
    r3 = prs[2].b;
    STOP();
}
