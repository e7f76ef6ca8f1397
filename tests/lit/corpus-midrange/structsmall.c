/* Small structures by value on both chips: a five-byte structure copied,
   passed, returned and reached through a pointer parameter.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: g h r
*/
#include <stdint.h>

struct rec {
  uint8_t tag;
  uint16_t a, b;
};

volatile struct rec g, h;
volatile uint16_t r[3];

static struct rec mk(uint8_t t) {
  struct rec x;
  x.tag = t;
  x.a = t * 10;
  x.b = t + 1000;
  return x;
}

static uint16_t total(struct rec x) { return x.tag + x.a + x.b; }

static void bump(struct rec *p) {
  p->a += 1;
  p->tag = p->tag << 1;
}

int main(void) {
  struct rec l;
  l = mk(4);
  bump(&l);
  g = l;
  h = mk(2);
  r[0] = total(l);
  r[1] = total(h);
  l = h;
  r[2] = l.b;
  return 0;
}
