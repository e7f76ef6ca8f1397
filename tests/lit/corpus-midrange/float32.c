/* 32-bit doubles (--double=32, with 24- and with 32-bit floats, which
   link the same run-time library): a table of operations applied to a
   table of operands (+ - * /, negation, a compound assignment, constants
   in code and in initial values, a double passed to and returned from a
   function), the comparisons as values, and conversions from and to
   integers.
RUN: %runc-2a08 --driver-option=--double=32 %s
RUN: %runc-2a08 --driver-option=--double=32 --driver-option=--float=32 %s
RESULT: res[]:f32 order fl:f32 ful:f32 fw:f32 il ul iw
*/
#include <stdint.h>

#define OPS 6
#define PAIRS 3

double left[PAIRS] = {3.25, -1000.5, 1.0e-3};
double right[PAIRS] = {-0.625, 7.0, 3.0e5};
volatile double res[PAIRS * OPS];
volatile uint8_t order[PAIRS];
volatile double fl, ful, fw;
volatile int32_t il;
volatile uint32_t ul;
volatile int16_t iw;
volatile int32_t sl = -1234567L;
volatile uint32_t vl = 3000000000UL;
volatile int16_t sw = -32000;

static double apply(uint8_t op, double a, double b) {
  double r;
  switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 3: return a / b;
    case 4: return -a;
    default:
      r = a;
      r *= 0.5;
      return r + 2.0;
  }
}

int main(void) {
  uint8_t i, op;
  for (i = 0; i < PAIRS; i++) {
    double a = left[i], b = right[i];
    for (op = 0; op < OPS; op++) res[i * OPS + op] = apply(op, a, b);
    order[i] = (a > b) | (a < b) << 1 | (a == b) << 2 | (a != b) << 3 | (a >= b) << 4 |
               (a <= b) << 5;
  }
  fl = sl;
  ful = vl;
  fw = sw;
  il = (int32_t)(right[1] * -1000.0);
  ul = (uint32_t)(right[2] * 4000.0);
  iw = (int16_t)(left[0] * 1000.0);
  return 0;
}
