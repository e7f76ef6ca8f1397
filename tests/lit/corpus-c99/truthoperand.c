/* Truth values of "&&" and "||" inside the operands of another truth
   value used as a value: "&&" compared as a number in the second operand
   of "||", after a sequence that stores, reads a structure with volatile
   members for its effect and tests an assignment of an address; the whole
   an operand of "==" and "&&" in an argument, combined into a global by
   "|=" (each operand of the outer operators is branched on, and the truth
   values inside those operands are stored like any other).
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r rsel
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct S0 {
  volatile uint32_t f0;
  volatile int32_t f1;
};
static int32_t g29 = 3, *g28 = &g29;
static struct S0 g60[2] = {{1, 60}, {2, 61}}, g127[2] = {{3, 127}, {4, 128}};
static volatile uint64_t g93[1] = {9};
uint32_t g154 = 0x100;
int64_t g91;
volatile int32_t r[12];
volatile uint8_t rsel;

static int64_t sub(int64_t a, int64_t b) { return a - b; }

static int32_t f(int32_t p3, uint32_t p4, int32_t p5) {
  struct S0 *l153 = &g127[0];
  g154 |= sub((((p5 || ((g91 = *g28),
                        (((g127[p4], ((l153 = &g60[0]) == 0)) || g93[0]) && p3) <= g29)) ==
                *g28) &&
               p4),
              p5);
  rsel = (uint8_t)(rsel * 2 + (l153 == &g60[0]));
  return l153->f1;
}

int main(void) {
  uint8_t k = 0;
  r[k++] = f(1, 0, 0);
  r[k++] = (int32_t)g154;
  g29 = 1;
  r[k++] = f(1, 1, 0);
  r[k++] = (int32_t)g154;
  g93[0] = 0;
  r[k++] = f(0, 1, 0);
  r[k++] = (int32_t)g154;
  r[k++] = (int32_t)g91;
  r[k++] = f(2, 1, 5);
  r[k++] = (int32_t)g154;
  r[k++] = (int32_t)g91;
  STOP();
}
