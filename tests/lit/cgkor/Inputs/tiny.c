/* Globals with and without initial values, a loop, calls with parameters
   and main returning a value. */
#include <stdint.h>

volatile uint8_t sum;
volatile uint8_t count = 3;
volatile uint16_t total = 1000;

static uint8_t add(uint8_t a, uint8_t b) { return a + b; }

static uint16_t twice(uint16_t v) { return v + v; }

int main(void) {
  uint8_t i;
  for (i = 0; i < 10; i++) sum = add(sum, i);
  total = twice(total);
  return 7;
}
