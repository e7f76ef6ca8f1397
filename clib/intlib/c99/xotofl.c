/* A 64-bit integer converted to a 32-bit float, rounded to nearest:
   value is read as signed when is_signed is not 0. */
#include "intlib.h"

zv_fl __xotofl(zv_u64 value, zv_u8 is_signed) {
  zv_u8 neg = (zv_u8)(is_signed && (value >> 63));
  zv_flbits r;
  r.u = __zv_fpfromu64(neg ? 0 - value : value, neg, 23);
  return r.f;
}
