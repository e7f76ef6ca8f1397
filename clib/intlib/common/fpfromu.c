/* The float of an integer given by its magnitude and sign, rounded to
   nearest, ties to even. */
#include "intlib.h"

zv_u32 __zv_fpfromu(zv_u32 mag, zv_u8 neg, zv_u8 frac) {
  zv_s16 exp = 127 + 29;
  if (!mag) return 0;
  while (mag >> 30) {
    mag = (mag >> 1) | (mag & 1);
    ++exp;
  }
  while (!(mag >> 29)) {
    mag <<= 1;
    --exp;
  }
  return __zv_fpround(neg, exp, mag, frac);
}
