/* A 32-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_ft __lltoft(zv_u32 value) {
  zv_ftbits r;
  r.u = ZV_FT_NARROW(__zv_fpfromu(value, 0, 15));
  return r.f;
}
