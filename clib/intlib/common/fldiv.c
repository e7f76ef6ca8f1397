/* The quotient of two 32-bit floats. */
#include "intlib.h"

zv_fl __fldiv(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  x.u = __zv_fpdiv(x.u, y.u, 23);
  return x.f;
}
