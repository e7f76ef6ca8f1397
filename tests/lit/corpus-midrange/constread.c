/* Constant objects in program memory read at known places: bytes and
   words of const tables, each byte a "retlw" entry that a call reads.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: b0 b3 w1 sum
*/
#include <stdint.h>

const uint8_t tb[4] = {1, 2, 3, 250};
const uint16_t tw[3] = {0x1234, 0xABCD, 7};
volatile uint8_t b0, b3;
volatile uint16_t w1, sum;

int main(void) {
  b0 = tb[0];
  b3 = tb[3];
  w1 = tw[1];
  sum = tw[0] + tw[2] + tb[1];
  return 0;
}
