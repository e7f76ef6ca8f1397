/* Pointers with initial values, one and two bytes: null, the address of
   an object or of an element in RAM, of a constant in program memory, in
   a table of pointers and in a structure; and words changed in place by
   other words, named and computed (the difference of two pointers).
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r w d
*/
#include <stdint.h>

struct holder {
  uint8_t *p;
  uint8_t v;
};

static const uint8_t tab[4] = {11, 22, 33, 44};
uint8_t x = 0x5A, y = 0x3C;
uint8_t arr[4] = {1, 2, 3, 4};
uint8_t *pick[3] = {0, &x, &arr[2]};
const uint8_t *cp = &tab[1];
const uint8_t *mixed[2] = {&tab[3], &y};
struct holder h = {&y, 0x66};
volatile uint8_t r[7];
volatile uint16_t w[4];
volatile int16_t d;

static int16_t wdiff(const uint16_t *p, const uint16_t *q) { return p - q; }

int main(void) {
  uint16_t a = 1000, b = 0x1234;
  r[0] = pick[0] == 0;
  r[1] = *pick[1];
  r[2] = *pick[2];
  r[3] = *cp;
  r[4] = *mixed[0] + *mixed[1];
  r[5] = *h.p + h.v;
  a += b;
  w[0] = a;
  a -= w[0] >> 3;
  w[1] = a;
  b ^= a;
  b |= w[1];
  w[2] = b;
  b &= w[0];
  w[3] = b;
  d = wdiff((const uint16_t *)&w[3], (const uint16_t *)&w[0]);
  r[6] = pick[1] != &y;
  return 0;
}
