/* Constant objects in program memory read at computed places and through
   a pointer: a two-byte pointer whose high byte has bit 7 set addresses
   program memory, and the string table reads its bytes.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 w1 sum text
*/
#include <stdint.h>

const uint8_t tb[4] = {1, 2, 3, 250};
const uint16_t tw[3] = {0x1234, 0xABCD, 7};
static const char greeting[] = "Hello";
volatile uint8_t i1 = 1, i3 = 3, r1, r2, text[5];
volatile uint16_t w1, sum;

int main(void) {
  uint8_t i;
  const char *s;
  r1 = tb[i3];
  r2 = tb[i1];
  w1 = tw[i1];
  for (i = 0; i < 3; i++) sum += tw[i];
  s = greeting;
  for (i = 0; i < 5; i++) text[i] = (uint8_t)s[i];
  return 0;
}
