/* Rounds a floating-point result to nearest, ties to even, and packs it:
   an exponent of 255 or more gives infinity, one of 0 or less (a result
   below the smallest normal number) gives zero of the result's sign. */
#include "intlib.h"

zv_u32 __zv_fpround(zv_u8 sign, zv_s16 exp, zv_u32 m, zv_u8 frac) {
  zv_u8 shift = (zv_u8)(29 - frac);
  zv_u32 half = (zv_u32)1 << (shift - 1);
  zv_u32 low = m & ((half << 1) - 1);
  zv_u32 result = sign ? 0x80000000UL : 0;
  m >>= shift;
  if (low > half || (low == half && (m & 1))) {
    ++m;
    if (m >> (frac + 1)) {
      m >>= 1;
      ++exp;
    }
  }
  if (exp >= 255) return result | 0x7F800000UL;
  if (exp <= 0) return result;
  /* m is below 2^(frac + 1): its leading one moves to bit 23, where the
     mask drops it */
  return result | ((zv_u32)exp << 23) | ((m << (23 - frac)) & 0x7FFFFFUL);
}
