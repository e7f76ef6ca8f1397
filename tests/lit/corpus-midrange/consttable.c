/* Initial values of every width and sign: each a table of "retlw"
   entries, one per byte, the lowest byte first, that the start-up code
   copies into RAM.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: l w c tab sw n
*/
#include <stdint.h>

volatile uint32_t l = 0x12345678;
volatile uint16_t w = 0x1234;
volatile int8_t c = -3;
volatile uint8_t tab[3] = {1, 0x80, 255};
volatile int16_t sw[2] = {-2, 300};
volatile int32_t n = -100000;

int main(void) { return 0; }
