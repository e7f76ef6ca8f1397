/* Arrays of bytes: stores and loads by a variable index, a sum over the
   array and a reversed copy.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: sum rev
*/
#include <stdint.h>

uint8_t tab[8];
volatile uint8_t sum;
volatile uint8_t rev[8];

int main(void) {
  uint8_t i;
  for (i = 0; i < 8; i++) tab[i] = i + i + 1;
  for (i = 0; i < 8; i++) sum += tab[i];
  for (i = 0; i < 8; i++) rev[7 - i] = tab[i];
  return 0;
}
