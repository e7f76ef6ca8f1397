/* Pointers that may point to data memory or to program memory.  Read:
   structures copied whole through "const struct *" pointers assigned
   both, a small and a large one (over 256 bytes), a member structure and
   an array element through them, and a structure with a volatile member
   read through one for its effect alone.  Stored: through pointers whose
   targets include a constant (assigned a cast "const T *", and used only
   while they point to data), a value of every width, a float, compound
   assignments, increments, a member, a bit-field and a whole structure.
   Two-byte mixed pointers on the 18F2A64; three-byte ones on the
   18F4X128 for the pointers to void that may also be null, and for all
   of them when the constants may lie anywhere (FILL bytes of filler).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RUN: %runc --chip=18F4X128 %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xE000 --driver-option=-mstack=reentrant %s
RUN: %runc --chip=18F4X128 --driver-option=-DFILL=0xE000 %s
RESULT: rs rl rm ra rv g1 g2 g4 g8 gf gs rvs gv
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
#ifndef FILL
#define FILL 4
#endif

const uint8_t filler[FILL] = {1, 2, 3};
struct small { int32_t a; uint16_t b; uint8_t c; };
struct large { uint8_t head; uint16_t w[150]; uint8_t tail; };
struct outer { uint8_t k; struct small in; };
struct withvol { int32_t a; volatile uint32_t b; int16_t c; };

const struct small csm[2] = {{-5, 0x1234, 7}, {100000, 2, 3}};
struct small rsm[2] = {{6, 0xABCD, 9}, {-7, 4, 5}};
const struct large clg = {1, {10, 20, 30}, 2};
struct large rlg = {3, {40, 50, 60}, 4};
const struct outer cout = {1, {11, 22, 33}};
struct outer rout = {2, {44, 55, 66}};
const struct withvol cwv = {1, 2, 3};
struct withvol rwv = {4, 5, 6};

volatile uint8_t one = 1, zero = 0;
volatile uint32_t rs[4], rl[4], rm[4], ra[4];
volatile uint16_t rv;

int8_t g1;
int16_t g2;
int32_t g4;
uint64_t g8;
float gf;
struct fields { uint8_t lo : 3, hi : 5; int16_t w; } gs;
const int8_t k1 = 1;
const int16_t k2 = 2;
const int32_t k4 = 4;
const uint64_t k8 = 8;
const float kf = 1.5f;
const struct fields ks = {1, 2, 3};
volatile int32_t v = -123456;

static void stores(void) {
  int8_t *p1 = one ? &g1 : (int8_t *)&k1;
  int16_t *p2 = one ? &g2 : (int16_t *)&k2;
  int32_t *p4 = one ? &g4 : (int32_t *)&k4;
  uint64_t *p8 = one ? &g8 : (uint64_t *)&k8;
  float *pf = one ? &gf : (float *)&kf;
  struct fields *ps = one ? &gs : (struct fields *)&ks;
  *p1 = (int8_t)v;
  *p2 = (int16_t)v;
  *p4 = v;
  *p8 = (uint64_t)v * 3;
  *pf = (float)v / 4;
  *p1 += 5;
  *p2 ^= 0x5A5A;
  *p4 -= v >> 3;
  *p8 <<= one;
  *pf *= 2;
  (*p1)++;
  --*p2;
  (*p4)++;
  ps->hi = (uint8_t)v;
  ps->lo = 5;
  ps->w = (int16_t)(v >> 8);
  struct fields s = {6, 7, 8};
  if (zero) *ps = s;
  s.w += ps->w;
  *ps = s;
}

volatile uint32_t rvs[3];
int32_t gv;
void *gw;
static void copyVoid(const void *v, struct small *out) {
  if (v) *out = *(const struct small *)v;
}
static void storeVoid(void *w, int32_t x) {
  if (w) *(int32_t *)w += x;
}

static const struct small *pick(uint8_t c, uint8_t i) { return c ? &csm[i] : &rsm[i]; }

int main(void) {
  const struct small *ps = one ? &csm[1] : &rsm[1];
  struct small s = *ps;
  rs[0] = (uint32_t)s.a + s.b + s.c;
  ps = zero ? &csm[0] : &rsm[0];
  s = *ps;
  rs[1] = (uint32_t)s.a + s.b + s.c;
  s = *pick(one, 0);
  rs[2] = (uint32_t)s.a ^ s.b ^ s.c;
  s = *pick(zero, 1);
  rs[3] = (uint32_t)s.a ^ s.b ^ s.c;

  static struct large l;
  const struct large *pl = one ? &clg : &rlg;
  l = *pl;
  rl[0] = l.head + l.w[0] + l.w[2] + l.tail;
  pl = zero ? &clg : &rlg;
  l = *pl;
  rl[1] = l.head + l.w[1] + l.w[149] + l.tail;

  const struct outer *po = one ? &cout : &rout;
  s = po->in;
  rm[0] = (uint32_t)s.a + s.b + s.c;
  po = zero ? &cout : &rout;
  s = po->in;
  rm[1] = (uint32_t)s.a + s.b + s.c;

  struct small arr[2];
  arr[one] = *pick(one, 0);
  arr[zero] = *pick(zero, 0);
  ra[0] = (uint32_t)arr[0].a + arr[0].b;
  ra[1] = (uint32_t)arr[1].a + arr[1].b;

  const struct withvol *pv = one ? &cwv : &rwv;
  *pv;
  rv = (uint16_t)((*pv), pv->c);
  pv = zero ? &cwv : &rwv;
  *pv;
  rv += (uint16_t)((*pv), pv->c) << 8;
  stores();
  copyVoid(&csm[1], &s);
  rvs[0] = (uint32_t)s.a + s.b;
  copyVoid(&rsm[0], &s);
  rvs[1] = (uint32_t)s.a + s.b;
  copyVoid(0, &s);
  rvs[2] = (uint32_t)s.a + s.b;
  gw = zero ? (void *)&k4 : &gv;
  storeVoid(gw, v);
  gw = 0;
  storeVoid(gw, v);
  rv += filler[one];
  STOP();
}
