/* A 64-bit signed integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_ft __aotoft(zv_s64 value) {
  zv_u8 neg = (zv_u8)(value < 0);
  zv_u64 mag = (zv_u64)value;
  zv_ftbits r;
  r.u = ZV_FT_NARROW(__zv_fpfromu64(neg ? 0 - mag : mag, neg, 15));
  return r.f;
}
