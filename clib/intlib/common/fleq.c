/* Whether two 32-bit floats are equal: 1 or 0.  A NaN equals nothing;
   zeros of both signs and numbers below the smallest normal one are all
   equal to zero. */
#include "intlib.h"

zv_u8 __fleq(zv_fl a, zv_fl b) {
  zv_flbits x, y;
  x.f = a;
  y.f = b;
  if ((x.u & 0x7FFFFFFFUL) > 0x7F800000UL || (y.u & 0x7FFFFFFFUL) > 0x7F800000UL) return 0;
  if (!(x.u & 0x7F800000UL)) x.u = 0;
  if (!(y.u & 0x7F800000UL)) y.u = 0;
  return x.u == y.u;
}
