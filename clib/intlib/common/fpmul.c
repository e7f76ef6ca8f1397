/* The product of two floats: the 48-bit product of the mantissas is made
   of the four products of their 12-bit halves, kept to 30 bits with a
   sticky bit, and rounded. */
#include "intlib.h"

zv_u32 __zv_fpmul(zv_u32 a, zv_u32 b, zv_u8 frac) {
  zv_u8 ea = (zv_u8)(a >> 23), eb = (zv_u8)(b >> 23), sign = (zv_u8)((a ^ b) >> 31);
  zv_u32 ma = a & 0x7FFFFFUL, mb = b & 0x7FFFFFUL, hi, mid, lo, m;
  zv_s16 exp;
  if (ea == 255 || eb == 255) {
    /* a NaN, or infinity times zero */
    if ((ea == 255 && ma) || (eb == 255 && mb) || ea == 0 || eb == 0) return ZV_FNAN;
    return sign ? 0xFF800000UL : 0x7F800000UL;
  }
  if (ea == 0 || eb == 0) return sign ? 0x80000000UL : 0;
  ma |= 0x800000UL;
  mb |= 0x800000UL;
  hi = (ma >> 12) * (mb >> 12);
  mid = (ma >> 12) * (mb & 0xFFF) + (ma & 0xFFF) * (mb >> 12);
  lo = (ma & 0xFFF) * (mb & 0xFFF) + ((mid & 0xFFF) << 12);
  hi += (mid >> 12) + (lo >> 24);
  lo &= 0xFFFFFFUL;
  /* the product is hi * 2^24 + lo, at least 2^46 and below 2^48 */
  exp = (zv_s16)ea + eb - 127;
  if (hi >> 23) {
    m = (hi << 6) | (lo >> 18);
    if (lo & 0x3FFFFUL) m |= 1;
    ++exp;
  } else {
    m = (hi << 7) | (lo >> 17);
    if (lo & 0x1FFFFUL) m |= 1;
  }
  return __zv_fpround(sign, exp, m, frac);
}
