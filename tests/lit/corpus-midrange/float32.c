/* 32-bit doubles (--double=32, with 24- and with 32-bit floats, which
   link the same run-time library): constants in code and in initial
   values, + - * /, the compound assignments, negation, the comparisons,
   conversions from and to integers, a double passed to and returned from
   a function.
RUN: %runc-2a08 --driver-option=--double=32 %s
RUN: %runc-2a08 --driver-option=--double=32 --driver-option=--float=32 %s
RESULT: sum:f32 diff:f32 prod:f32 quot:f32 acc:f32 neg:f32 arr[]:f32 order fl:f32 ful:f32 fw:f32 il ul iw ret:f32
*/
#include <stdint.h>

double x = 3.25, y = -0.625, z = 1000.5;
volatile double sum, diff, prod, quot, acc, neg, ret;
volatile double arr[2] = {1.5, -2.0};
volatile uint8_t order, k = 1;
volatile double fl, ful, fw;
volatile int32_t il;
volatile uint32_t ul;
volatile int16_t iw;
volatile int32_t sl = -1234567L;
volatile uint32_t vl = 3000000000UL;
volatile int16_t sw = -32000;

double scale(double v, double by) { return v * by + 0.5; }

int main(void) {
  sum = x + y;
  diff = x - z;
  prod = x * y;
  quot = z / x;
  acc = 1.0;
  acc += x;
  acc *= y;
  acc -= 2.0;
  acc /= 3.0;
  neg = -x;
  arr[k] += x;
  order = (x > y) | (x < y) << 1 | (x == 3.25) << 2 | (y != -0.625) << 3 | (x >= z) << 4 |
          (y <= y) << 5;
  fl = sl;
  ful = vl;
  fw = sw;
  il = (int32_t)(z * -1000.0);
  ul = (uint32_t)(z * 4000.0);
  iw = (int16_t)(y * 1000.0);
  ret = scale(x, y);
  return 0;
}
