/* Whether 32-bit float a is greater than or equal to b: 1 or 0 (0 when
   either is a NaN). */
#include "intlib.h"

zv_u8 __flge(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  return __zv_fpge(x.u, y.u);
}
