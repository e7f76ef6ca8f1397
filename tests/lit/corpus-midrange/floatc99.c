/* Floats in the default language of zv8-cc, C99, whose float and double
   both have 32 bits on these cores (the C90 library of 32-bit doubles is
   linked): arithmetic of both types mixed, a comparison as a value and a
   conversion to an integer.
RUN: %runc-zv8cc %s
RESULT: wd:f32 q:f32 c l
*/
#include <stdint.h>

volatile double d = 1.25, e = 2.5;
volatile float f = -3.5f;
volatile double wd, q;
volatile uint8_t c;
volatile int32_t l;

int main(void) {
  wd = d + e * f;
  q = d / e;
  c = d < e;
  l = (int32_t)(e * 1000.0);
  return 0;
}
