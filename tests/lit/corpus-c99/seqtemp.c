/* Truth and conditional values computed into temporaries ahead of their
   statement, after the effects that a comma operator orders before them:
   an increment through a pointer before "||", "&&" and "?" that read and
   assign the same object, in call arguments and in plain values; and two
   sequenced truth values whose second reads what the first changed.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: g r1 r2 r3 r4 r5 cnt
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint8_t zero = 0, one = 1;
uint8_t g = 3;
uint8_t *p = &g;
volatile uint16_t r1, r2, r3, r4, r5;
uint8_t cnt;

static uint16_t add(uint16_t a, uint16_t b) { return a + b; }
static uint8_t bump(uint8_t a) {
  cnt += a;
  return cnt;
}

int main(void) {
  uint8_t *q = p;
  r1 = add(1, ((*q)++, (*q == 4) || zero));
  r2 = add((((*q)++, 2) != 0, ((*q = (*q == 5) ? 9 : 7) > 8) && one), 10);
  r3 = ((*p) += 3, (*p == 12) ? 100 : 200);
  r4 = add((bump(2) || zero, (cnt == 2) || zero), 0);
  r5 = (*q)-- , (*q == 11 && one);
  STOP();
}
