/* An absolute array that fills the access bank's RAM leaves the compiled
   stack no room there: the parameter areas move to bank 0, and the module
   trailer names their psect "param0" of class BANK0, which the driver
   places in that bank.  The calls pass their arguments through it.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: sum prod
*/
#include <stdint.h>
#include "Inputs/stop.h"

#ifdef __ZV8
#define AT(a) @ a
#else
#define AT(a)
#endif

volatile uint8_t fill[127] AT(0x01);
volatile uint32_t sum;
volatile uint16_t prod;

uint32_t add3(uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }

uint16_t mul(uint8_t x, uint8_t y) { return (uint16_t)x * y; }

int main(void) {
  fill[0] = 7;
  fill[126] = 9;
  sum = add3(fill[0], 100000ul, fill[126]);
  prod = mul(fill[0], fill[126]);
  STOP();
}
