/* A 24-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_ft __lttoft(zv_u24 value) {
  zv_ftbits r;
  r.u = ZV_FT_NARROW(__zv_fpfromu(value, 0, 15));
  return r.f;
}
