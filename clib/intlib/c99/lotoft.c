/* A 64-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_ft __lotoft(zv_u64 value) {
  zv_ftbits r;
  r.u = ZV_FT_NARROW(__zv_fpfromu64(value, 0, 15));
  return r.f;
}
