/* The difference of two 32-bit floats. */
#include "intlib.h"

zv_fl __flsub(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  y.u ^= 0x80000000UL; /* b negated */
  x.u = __zv_fpadd(x.u, y.u, 23);
  return x.f;
}
