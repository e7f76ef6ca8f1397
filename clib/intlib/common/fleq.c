/* Whether two 32-bit floats are equal: 1 or 0.  A NaN equals nothing;
   zeros of both signs and numbers below the smallest normal one are all
   equal to zero. */
#include "intlib.h"

zv_u8 __fleq(zv_u32 a, zv_u32 b) {
  if ((a & 0x7FFFFFFFUL) > 0x7F800000UL || (b & 0x7FFFFFFFUL) > 0x7F800000UL) return 0;
  if (!(a & 0x7F800000UL)) a = 0;
  if (!(b & 0x7F800000UL)) b = 0;
  return a == b;
}
