/* Structure members of bytes and words, read and written by name.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: s out
*/
#include <stdint.h>

struct pair {
  uint8_t tag;
  uint16_t value;
  uint8_t flags;
};

volatile struct pair s;
volatile uint16_t out;

int main(void) {
  s.tag = 5;
  s.value = 1234;
  s.flags = s.tag | 0x80;
  out = s.value + s.tag;
  return 0;
}
