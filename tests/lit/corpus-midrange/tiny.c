/* Globals with and without initial values, a loop, calls with parameters
   and main returning a value, which ends the program by restarting it.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RUN: %runc-2a08 --driver-option=--std=c90 %s
RUN: %runc-zv8cc %s
RESULT: sum count total first
*/
#include <stdint.h>

volatile uint8_t sum;
volatile uint8_t count = 3;
volatile uint16_t total = 1000;
volatile uint8_t first;

static uint8_t add(uint8_t a, uint8_t b) { return a + b; }

static uint16_t twice(uint16_t v) { return v + v; }

int main(void) {
  uint8_t i;
  for (i = 0; i < 10; i++) sum = add(sum, i);
  count = add(count, 4);
  total = twice(total);
  first = 1;
  return 7;
}
