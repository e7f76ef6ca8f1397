/*
 * Calls two functions through one pointer: r becomes 10, then 17.
 */
#include <stdint.h>
volatile uint8_t r;
static uint8_t twice(uint8_t a) { return a + a; }
static uint8_t plus7(uint8_t a) { return a + 7; }
uint8_t (*op)(uint8_t);
int main(void) {
  op = twice;
  r = op(5);
  op = plus7;
  r = op(r);
  return 0;
}
