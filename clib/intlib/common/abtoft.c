/* An 8-bit signed integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_ft __abtoft(zv_s8 value) {
  zv_u32 mag = (zv_u32)(zv_s32)value;
  zv_u8 neg = (zv_u8)(value < 0);
  zv_ftbits r;
  r.u = ZV_FT_NARROW(__zv_fpfromu(neg ? 0 - mag : mag, neg, 15));
  return r.f;
}
