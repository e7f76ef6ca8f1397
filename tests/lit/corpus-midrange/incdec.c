/* Increments and decrements of bytes and words, before and after their
   value is used, across the byte boundary of a word.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: b c w v x y z
*/
#include <stdint.h>

volatile uint8_t b, c, x, z;
volatile uint16_t w, v, y;

int main(void) {
  b = 255;
  b++;
  c = 0;
  c--;
  w = 0x00FF;
  w++;
  v = 0x0100;
  v--;
  x = 5;
  z = x++ + 2;
  z += ++x;
  y = 0xFFFF;
  ++y;
  return 0;
}
