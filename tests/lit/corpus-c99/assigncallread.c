/* An assignment of "a op b" where b calls a function that reads the
   object assigned: the object must keep its old value until b is done,
   so the assignment is not made in two steps (x = a, then x op= b) around
   the call; through a pointer, by name, and with the call's result
   compared or used whole.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

static uint32_t g84 = 3, g16;
static uint32_t *volatile g260 = &g84;
static uint32_t g40 = 0x100;
volatile int32_t r[8];

static int32_t reads84(void) { return g84 == 3 ? 5 : 1; }
static uint32_t reads40(uint32_t k) { return g40 + k; }

static void through(uint32_t k) { *g260 = ((g16 = (k < 0x56E74E80UL)) ^ (reads84() == 5)); }
static void named(uint32_t k) { g40 = (k * 3 + 1) | reads40(k); }

int main(void) {
  uint8_t n = 0;
  through(0x6CC9);
  r[n++] = (int32_t)g84;
  r[n++] = (int32_t)g16;
  g84 = 3;
  through(0x7FFFFFFFUL);
  r[n++] = (int32_t)g84;
  named(2);
  r[n++] = (int32_t)g40;
  named(0x10);
  r[n++] = (int32_t)g40;
  STOP();
}
