/* Arrays inside a function initialised with the addresses of the
   function's own automatic variables.  In a function nothing calls, the
   variables get no memory: the initial values hold no address of them
   (the build failed with an undefined symbol).  In main and in a function
   that is called, the addresses are those of the variables.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r1 r2
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
volatile int32_t r1, r2;
int32_t g = 5, h = 7;

void never(void) {
  int32_t *const p = &g;
  int32_t *const *t[4] = {&p, &p, &p, &p};
  (void)t;
}

static int32_t called(void) {
  int32_t *const q = &h;
  int32_t *const *u[2] = {&q, &q};
  return **u[1];
}

int main(void) {
  int32_t *const p = &g;
  int32_t *const *t[3] = {&p, &p, &p};
  r1 = **t[2];
  r2 = called();
  STOP();
}
