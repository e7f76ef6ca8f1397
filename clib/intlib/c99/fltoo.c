/* A 32-bit float converted to a 64-bit integer: the integer part, modulo
   2^64 (two's complement for a negative one), so that the result serves
   the conversions to long long and to unsigned long long alike, as
   __fltol's serves the 32-bit ones; infinities and NaNs give 0. */
#include "intlib.h"

zv_s64 __fltoo(zv_fl a) {
  zv_flbits x;
  zv_u8 e;
  zv_u64 m;
  x.f = a;
  e = (zv_u8)(x.u >> 23);
  m = (x.u & 0x7FFFFFUL) | 0x800000UL;
  if (e < 127 || e >= 150 + 64) return 0;
  if (e >= 150)
    m <<= e - 150;
  else
    m >>= 150 - e;
  return (zv_s64)((x.u >> 31) ? 0 - m : m);
}
