/* Conditions that hold calls beside what they test: a condition that the
   optimiser finds constant once a local's value is known, whose call must
   still run (the branch on the constant after the call, taken and not
   taken); a negated sequence whose first part is a call with an
   assignment through a pointer as its argument, inside the operands of
   "||" and "&&" in an argument; sequences whose first part is a call, in
   conditions and values.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r1 r2 r3 r4 g167
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint32_t r1, r2, r3, r4;
uint16_t g167;
int32_t g2 = 3, g3 = 1, g5 = 0x35, g46 = 7;
int32_t cnt;

static uint32_t neg16(uint32_t u) { return -u & 0xFFFFu; }
static uint32_t mul16(uint32_t a, uint32_t b) { return a * b & 0xFFFFu; }
static uint32_t add16(uint32_t a, uint32_t b) { return a + b & 0xFFFFu; }
static int32_t mod32(int32_t a, int32_t b) { return b == 0 ? a : a % b; }
static int32_t div32(int32_t a, int32_t b) {
  cnt++;
  return b == 0 ? a : a / b;
}
static int32_t rsh(int32_t left, uint32_t right) {
  return (left < 0 || right >= 16) ? left : left >> right;
}
static int32_t bump(int32_t a) {
  cnt += a;
  return a;
}

static uint16_t known(void) {
  uint32_t l40 = 0x5E3087C3;
  uint16_t n = 0;
  if (rsh(((((l40 != (0xF3E16851L && (+(div32(g2, (l40, g46)))))) ^ l40) <= 0xA6DE4522L) &&
           18446744073709551615UL),
          3))
    n += 1;
  if (rsh(((((l40 == (0xF3E16851L && (+(div32(g2, g46))))) ^ l40) <= 0xA6DE4522L) && 1), 0)) n += 2;
  return n;
}

int main(void) {
  uint16_t *p = &g167;
  int32_t l313 = 0x5903DE9;
  int32_t m = 0x7F, x = 3, z = 0;
  uint16_t p11 = 0;
  const int32_t p14 = 2;
  r1 = add16(
      (uint32_t)x,
      (1L && add16((!(p11 || mul16((neg16(*p = (uint16_t)l313), p14), 0x8CF1u))) & m, 65535u)) ^
          (uint32_t)g5);
  if ((div32(x, g5), 0)) r2 = 1;
  if ((mod32(g5, x), 1)) r2 += 2;
  if (!(bump(x), bump(z))) r2 += 4;
  r3 = (uint32_t)((((~mul16((g5 | mod32((((g5 == 4), g5) < 7), z)) ^ 9u, 0x2041)), g3) & z), cnt);
  r4 = known();
  r4 += (uint32_t)cnt << 8;
  STOP();
}
