/* Pointers to bytes: the address of an object, reads and writes through a
   pointer, a walk over an array with a pointer, a pointer parameter.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: a b buf
*/
#include <stdint.h>

volatile uint8_t a, b;
volatile uint8_t buf[6];

static void set(volatile uint8_t *p, uint8_t v) { *p = v; }

int main(void) {
  volatile uint8_t *p;
  uint8_t i;
  p = &a;
  *p = 33;
  b = *p + 1;
  p = buf;
  for (i = 0; i < 6; i++) *p++ = i + 10;
  set(&buf[2], 99);
  return 0;
}
