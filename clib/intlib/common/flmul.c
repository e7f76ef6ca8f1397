/* The product of two 32-bit floats. */
#include "intlib.h"

zv_fl __flmul(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  x.u = __zv_fpmul(x.u, y.u, 23);
  return x.f;
}
