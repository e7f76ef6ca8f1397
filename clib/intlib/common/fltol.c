/* A 32-bit float converted to a 32-bit integer: the integer part, modulo
   2^32, so that the result serves the conversions to long and to
   unsigned long alike; infinities and NaNs give 0. */
#include "intlib.h"

zv_s32 __fltol(zv_fl a) {
  zv_flbits x;
  x.f = a;
  return (zv_s32)__zv_fptol(x.u);
}
