/* The compound assignment of the quotient of 32-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_fl __asfldiv(zv_fl *object, zv_fl operand) {
  zv_flbits x, y;
  x.f = *object;
  y.f = operand;
  x.u = __zv_fpdiv(x.u, y.u, 23);
  *object = x.f;
  return x.f;
}
