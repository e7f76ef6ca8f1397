/* An 8x8 to 16-bit multiply. */
#include <stdint.h>
uint8_t a, b;
uint16_t result;
void main(void) { result = (uint16_t)a * b; }
