/* Calls through function pointers: a one-byte pointer holds the distance
   of the function's slot in the function table, a call enters the table
   with it in W; byte results come back in W, parameters through the
   parameter area that the pointer's targets share; a table of pointers
   with initial values.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: r1 r2 r3 r4
*/
#include <stdint.h>

volatile uint8_t r1, r2, r3, r4;

static uint8_t twice(uint8_t a) { return a + a; }
static uint8_t plus7(uint8_t a) { return a + 7; }
static uint8_t minus1(uint8_t a) { return a - 1; }
static void note(uint8_t a) { r3 = a; }

uint8_t (*op)(uint8_t);
void (*act)(uint8_t);
uint8_t (*ops[3])(uint8_t) = {twice, plus7, minus1};

int main(void) {
  uint8_t i, v = 10;
  op = twice;
  r1 = op(5);
  op = plus7;
  r2 = op(7);
  act = note;
  act(9);
  for (i = 0; i < 3; i++) {
    op = ops[i];
    v = op(v);
  }
  r4 = v;
  return 0;
}
