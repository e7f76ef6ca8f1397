/* The difference of two 24-bit floats. */
#include "intlib.h"

zv_ft __ftsub(zv_ft a, zv_ft b) {
  zv_ftbits x, y;
  x.f = a;
  y.f = b;
  x.u = ZV_FT_NARROW(__zv_fpadd(ZV_FT_WIDE(x.u), ZV_FT_WIDE(y.u) ^ 0x80000000UL, 15));
  return x.f;
}
