/* Stores through pointers that may hold a program-memory address (their
   targets include a const object): they store to the data address they
   hold.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F4X128 %s
RESULT: sum b8 b16 b32
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint32_t sum;
static const uint8_t k8[2] = {1, 2};
static const uint16_t k16[2] = {300, 400};
static const int32_t k32[2] = {-5, 70000L};
uint8_t b8[2];
uint16_t b16[2];
int32_t b32[2];

static uint8_t *pick8(uint8_t i) { return i ? b8 : (uint8_t *)k8; }
static uint16_t *pick16(uint8_t i) { return i ? b16 : (uint16_t *)k16; }
static int32_t *pick32(uint8_t i) { return i ? b32 : (int32_t *)k32; }

int main(void)
{
    uint8_t i;
    for (i = 0; i < 2; i++) {
        uint8_t *p8 = pick8(1);
        uint16_t *p16 = pick16(1);
        int32_t *p32 = pick32(1);
        p8[i] = (uint8_t)(pick8(0)[i] + 10);
        p16[i] = pick16(0)[i] + 1000u;
        p32[i] = pick32(0)[i] * 3;
        *p8 |= 0x40;
        (*p16)++;
        *p32 -= 7;
        sum += p8[i] + p16[i] + (uint32_t)p32[i];
    }
    STOP();
}
