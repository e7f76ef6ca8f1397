/* Arrays of 24- and 32-bit integers: stores and loads by a variable
   index through a one-byte pointer, constants and computed values.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: longs total mixed
*/
#include <stdint.h>
#include "../corpus/Inputs/int24.h"

volatile uint32_t longs[4];
volatile uint32_t total;
volatile int32_t mixed;
s24 shorts[3];

int main(void) {
  uint8_t i;
  uint32_t v = 0;
  for (i = 0; i < 4; i++) {
    v += 0x81020304UL;
    longs[i] = v;
  }
  longs[2] = 0xFFFFFFFFUL;
  for (i = 0; i < 4; i++) total += longs[i];
  for (i = 0; i < 3; i++) shorts[i] = -70000L + i;
  mixed = 0;
  for (i = 0; i < 3; i++) mixed += shorts[i];
  return 0;
}
