/* Whether float a is greater than or equal to float b (0 or 1): false
   when either is a NaN; zeros of both signs and numbers below the
   smallest normal one compare equal to zero. */
#include "intlib.h"

zv_u8 __zv_fpge(zv_u32 a, zv_u32 b) {
  if ((a & 0x7FFFFFFFUL) > 0x7F800000UL || (b & 0x7FFFFFFFUL) > 0x7F800000UL) return 0;
  if (!(a & 0x7F800000UL)) a = 0;
  if (!(b & 0x7F800000UL)) b = 0;
  /* sign and magnitude as one ordered unsigned number */
  a = (a >> 31) ? ~a : a | 0x80000000UL;
  b = (b >> 31) ? ~b : b | 0x80000000UL;
  return a >= b;
}
