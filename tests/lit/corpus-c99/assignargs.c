/* Values of assignments used where the rules take no assignment: a
   compound assignment to a volatile object through a pointer as an
   argument (the object read and written once), compound assignments to
   elements as the first operand of "||" in a condition and in a value, and
   assignments through pointers inside an argument that the lowering makes
   a sequence of stores into the parameter (x ^ (*p = 0) as a 64-bit
   argument, an assignment of a compound assignment's value).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r1 r2 r3 vg
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
volatile uint16_t r1;
volatile int64_t r2;
volatile int32_t r3;
volatile int32_t vg = 0x3F;
int32_t g17[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
uint16_t g23 = 1;
int32_t g40 = 6;
int64_t q = 0x55;
uint64_t uq = 3;
int32_t g66 = 9;
static int32_t shr(int32_t a, uint32_t b) { return a >> b; }
static int64_t div64(int64_t a, int64_t b) { return b == 0 ? a : a / b; }
static uint64_t sub64(uint64_t a, uint64_t b) { return a - b; }
static int32_t lsh(int32_t a, int32_t b) { return (b < 0 || b > 15) ? a : a << b; }
int main(void) {
  volatile int32_t *vp = &vg;
  int64_t *qp = &q;
  uint64_t *up = &uq;
  int32_t l = 0x0F;
  uint16_t p13 = 1;
  uint64_t w = 0x100, w0 = 2;
  r3 = shr(*vp &= l, 2);
  if ((g17[g23][p13] &= g40) || p13) r1 = 1;
  r3 += lsh(((g17[g23 + 1][p13] &= g40) || p13), 2);
  r2 = div64(0 ^ (*qp = 0), (int64_t)uq + 5);
  r2 += (int64_t)sub64((uint64_t)q ^ ((*up = (w ^= (uint64_t)g66)) | (uint64_t)l), w0);
  r2 += (int64_t)uq;
  STOP();
}
