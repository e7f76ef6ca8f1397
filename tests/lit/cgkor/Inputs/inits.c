/*
 * Gives 16-bit, 32-bit and negative 8-bit globals initial values that main leaves alone.
 */
#include <stdint.h>
volatile uint16_t w = 0x1234;
volatile uint32_t l = 0x12345678;
volatile int8_t c = -3;
int main(void) { return 0; }
