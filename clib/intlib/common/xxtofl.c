/* A 32-bit integer converted to a 32-bit float, rounded to nearest:
   value is read as signed when is_signed is not 0.  Narrower integers are
   widened to 32 bits by the caller first. */
#include "intlib.h"

zv_fl __xxtofl(zv_u32 value, zv_u8 is_signed) {
  zv_u8 neg = (zv_u8)(is_signed && (value >> 31));
  zv_flbits r;
  r.u = __zv_fpfromu(neg ? 0 - value : value, neg, 23);
  return r.f;
}
