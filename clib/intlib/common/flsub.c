/* The difference of two 32-bit floats. */
#include "intlib.h"

zv_fl __flsub(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  x.u = __zv_fpadd(x.u, y.u ^ 0x80000000UL, 23);
  return x.f;
}
