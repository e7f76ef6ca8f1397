/* 24-bit floats (the default sizes of float and double) through the
   run-time routines: constants in code and in initial values, + - * / in
   one expression, their compound assignments (on elements, and through an
   element's address where the element's index has a side effect),
   negation, every comparison as a value and as a condition,
   conversions from and to integers of each width and sign, and a float
   passed to and returned from a function.
RUN: %runc-2a08 %s
RUN: %runc-2a08 --driver-option=--opt=none %s
RESULT: expr:f24 neg:f24 part[]:f24 arr[]:f24 order taken fb:f24 fw:f24 fl:f24 fub:f24 fuw:f24 ful:f24 ib iw il uw ul ret:f24
*/
#include <stdint.h>

float x = 3.25, y = -0.625;
double z = 1000.5;
volatile float expr, neg, ret;
volatile float part[4];
volatile float arr[3] = {1.5, -2.0, 0.0};
volatile uint8_t order, taken, k = 1;
volatile float fb, fw, fl, fub, fuw, ful;
volatile int8_t ib;
volatile int16_t iw;
volatile int32_t il;
volatile uint16_t uw;
volatile uint32_t ul;
volatile int8_t sb = -100;
volatile int16_t sw = -30000;
volatile int32_t sl = -1234567L;
volatile uint8_t ub = 250;
volatile uint16_t vw = 65000u;
volatile uint32_t vl = 3000000UL;

float scale(float v, float by) { return v * by + 0.5; }

int main(void) {
  uint8_t i;
  expr = x + y * z - x / y;
  neg = -(x * y);
  for (i = 0; i < 4; i++) part[i] = z;
  part[0] += y;
  part[1] -= x;
  part[2] *= y;
  part[3] /= x;
  arr[k] += x;
  arr[k + 1] -= y;
  arr[k++] *= 2.0;
  order = (x > y) | (x < y) << 1 | (x == 3.25) << 2 | (y != -0.625) << 3 | (x >= z) << 4 |
          (y <= y) << 5;
  taken = 0;
  if (x > y) taken |= 1;
  if (z < x) taken |= 2;
  if (x) taken |= 4;
  if (!y) taken |= 8;
  fb = sb;
  fw = sw;
  fl = sl;
  fub = ub;
  fuw = vw;
  ful = vl;
  ib = (int8_t)(y * 100.0);
  iw = (int16_t)(z * -3.0);
  il = (int32_t)(z * 100.0);
  uw = (uint16_t)z;
  ul = (uint32_t)(z * 50.0);
  ret = scale(x, y);
  return 0;
}
