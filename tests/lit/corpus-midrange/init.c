/* Objects with initial values, copied from program memory by the start-up
   code, next to objects that it clears.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: b w tab zero total
*/
#include <stdint.h>

volatile uint8_t b = 0x5A;
volatile uint16_t w = 0xBEEF;
volatile uint8_t tab[4] = {1, 2, 3, 4};
volatile uint8_t zero;
volatile uint16_t total;

int main(void) {
  uint8_t i;
  for (i = 0; i < 4; i++) total += tab[i];
  total += b;
  return 0;
}
