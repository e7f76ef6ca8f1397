/* Arrays of words: stores and loads by a variable index.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: total words
*/
#include <stdint.h>

volatile uint16_t words[5];
volatile uint16_t total;

int main(void) {
  uint8_t i;
  for (i = 0; i < 5; i++) words[i] = 1000 + i;
  for (i = 0; i < 5; i++) total += words[i];
  return 0;
}
