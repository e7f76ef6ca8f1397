/* Whether 24-bit float a is greater than or equal to b: 1 or 0 (0 when
   either is a NaN). */
#include "intlib.h"

zv_u8 __ftge(zv_ft a, zv_ft b) {
  zv_ftbits x, y;
  x.f = a;
  y.f = b;
  return __zv_fpge(ZV_FT_WIDE(x.u), ZV_FT_WIDE(y.u));
}
