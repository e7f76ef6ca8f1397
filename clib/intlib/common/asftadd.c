/* The compound assignment of the sum of 24-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_ft __asftadd(zv_ft *object, zv_ft operand) {
  zv_ftbits x, y;
  x.f = *object;
  y.f = operand;
  x.u = ZV_FT_NARROW(__zv_fpadd(ZV_FT_WIDE(x.u), ZV_FT_WIDE(y.u), 15));
  *object = x.f;
  return x.f;
}
