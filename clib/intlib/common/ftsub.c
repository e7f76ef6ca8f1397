/* The difference of two 24-bit floats. */
#include "intlib.h"

zv_ft __ftsub(zv_ft a, zv_ft b) {
  zv_ftbits x, y;
  x.f = a;
  y.f = b;
  y.u ^= 0x800000UL; /* b negated */
  x.u = ZV_FT_NARROW(__zv_fpadd(ZV_FT_WIDE(x.u), ZV_FT_WIDE(y.u), 15));
  return x.f;
}
