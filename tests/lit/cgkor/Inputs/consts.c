/*
 * Reads tb at a volatile index, giving 3, and at a constant one, giving 250.
 */
#include <stdint.h>
const uint8_t tb[4] = {1, 2, 3, 250};
volatile uint8_t i = 2, r, k;
int main(void) {
  r = tb[i];
  k = tb[3];
  return 0;
}
