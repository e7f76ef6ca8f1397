/* Bit-fields of 1 to 8 bits: stores of constants and computed values,
   reads, compound assignments, single bits set, cleared and toggled and
   tested as conditions, in a global structure, a local one and through a
   pointer; the other fields of a byte keep their values.  The fields are
   compared, not the structures' bytes (the host lays fields out in its
   own units); a byte shifted and widened is read as the value it is.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: out wide
*/
#include <stdint.h>

struct flags {
  unsigned a : 1;
  unsigned b : 3;
  unsigned c : 4;
  unsigned d : 5;
  unsigned e : 3;
  unsigned w : 8;
};

volatile struct flags g;
volatile uint8_t out[12];
volatile uint16_t wide;
volatile uint8_t src = 0xB7;

static void bump(struct flags *p, uint8_t k) {
  p->b += k;
  p->c -= 1;
  p->d |= 0x11;
  p->e ^= 5;
  p->a = !p->a;
}

int main(void) {
  struct flags l;
  uint8_t i;
  g.a = 1;
  g.b = 5;
  g.c = 9;
  g.d = 30;
  g.e = 6;
  g.w = 0xBC;
  g.b += 2;
  g.c |= 6;
  g.a ^= 1;
  out[0] = g.a + g.b;
  out[1] = g.c;
  out[2] = g.d + g.e;
  l = g;
  bump(&l, 3);
  out[3] = l.a | l.b << 1;
  out[4] = l.c;
  out[5] = l.d;
  out[6] = l.e;
  for (i = 0; i < 5; i++) {
    l.b = i;
    if (l.a) out[7]++;
    l.a = i & 1;
    out[8] += l.b;
  }
  l.w = src;
  out[9] = l.w >> 3;
  g.d = src;
  out[10] = g.d;
  out[11] = g.w >> 4;
  wide = src >> 4;
  return 0;
}
