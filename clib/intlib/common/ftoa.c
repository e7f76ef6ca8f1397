/* A 24-bit float widened to a 32-bit float: the same value, exactly. */
#include "intlib.h"

zv_fl __ftoa(zv_ft a) {
  zv_ftbits x;
  zv_flbits r;
  x.f = a;
  r.u = ZV_FT_WIDE(x.u);
  return r.f;
}
