/* Structures returned by functions whose return type is const-qualified:
   the value a call returns lies in RAM like any other, of two, five and
   eight bytes, assigned whole, a member read from the call, and passed on
   as an argument.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r rs
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct S2 {
  uint8_t a, b;
};
struct S5 {
  uint32_t w;
  uint8_t c;
};
struct S8 {
  int64_t f0;
};
volatile uint16_t r;
volatile int64_t rs[4];
int32_t g = 4;

static const struct S2 two(uint8_t k) {
  struct S2 s = {k, (uint8_t)(k + 1)};
  return s;
}
static const struct S5 five(const int32_t *p) {
  struct S5 s = {(uint32_t)*p * 3u, 9};
  return s;
}
static const struct S8 eight(int32_t *p) {
  struct S8 s = {5};
  s.f0 += *p;
  return s;
}
static int64_t take(struct S8 s) { return s.f0 * 2; }

int main(void) {
  struct S2 x2;
  struct S5 x5;
  struct S8 x8;
  x2 = two(7);
  x5 = five(&g);
  x8 = eight(&g);
  r = (uint16_t)(x2.a + x2.b + x5.c + two(1).b + five(&g).c);
  rs[0] = x8.f0;
  rs[1] = (int64_t)x5.w;
  rs[2] = eight(&g).f0 + 1;
  rs[3] = take(eight(&g));
  STOP();
}
