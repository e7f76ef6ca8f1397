/* The product of two floats: the 48-bit product of the mantissas is made
   of the nine products of their bytes, kept to 30 bits with a sticky bit,
   and rounded. */
#include "intlib.h"

zv_u32 __zv_fpmul(zv_u32 a, zv_u32 b, zv_u8 frac) {
  zv_u8 ea = (zv_u8)(a >> 23), eb = (zv_u8)(b >> 23),
        sign = (zv_u8)((zv_u8)(ZV_B(a, 3) ^ ZV_B(b, 3)) >> 7);
  zv_u32 ma = a & 0x7FFFFFUL, mb = b & 0x7FFFFFUL, hi, lo, m;
  zv_s16 exp;
  if (ea == 255 || eb == 255) {
    /* a NaN, or infinity times zero */
    if ((ea == 255 && ma) || (eb == 255 && mb) || ea == 0 || eb == 0) return ZV_FNAN;
    return sign ? 0xFF800000UL : 0x7F800000UL;
  }
  if (ea == 0 || eb == 0) return sign ? 0x80000000UL : 0;
  ma |= 0x800000UL;
  mb |= 0x800000UL;
  /* the 48-bit product of the two 24-bit mantissas, column by column from
     the products of their bytes, each column's carry taken into the next */
  m = ZV_P(ZV_B(ma, 0), ZV_B(mb, 0));
  lo = ZV_B(m, 0);
  m >>= 8;
  m += ZV_P(ZV_B(ma, 0), ZV_B(mb, 1));
  m += ZV_P(ZV_B(ma, 1), ZV_B(mb, 0));
  lo |= (zv_u32)ZV_B(m, 0) << 8;
  m >>= 8;
  m += ZV_P(ZV_B(ma, 0), ZV_B(mb, 2));
  m += ZV_P(ZV_B(ma, 1), ZV_B(mb, 1));
  m += ZV_P(ZV_B(ma, 2), ZV_B(mb, 0));
  lo |= (zv_u32)ZV_B(m, 0) << 16;
  m >>= 8;
  m += ZV_P(ZV_B(ma, 1), ZV_B(mb, 2));
  m += ZV_P(ZV_B(ma, 2), ZV_B(mb, 1));
  hi = m + ((zv_u32)ZV_P(ZV_B(ma, 2), ZV_B(mb, 2)) << 8);
  /* the product is hi * 2^24 + lo, at least 2^46 and below 2^48 */
  exp = (zv_s16)ea + eb - 127;
  /* bits 16 to 47 of the product (hi is below 2^24), then the 30 bits
     from the leading one down */
  m = (hi << 8) | (lo >> 16);
  if (hi & 0x800000UL) {
    m >>= 2;
    if (lo & 0x3FFFFUL) m |= 1;
    ++exp;
  } else {
    m >>= 1;
    if (lo & 0x1FFFFUL) m |= 1;
  }
  return __zv_fpround(sign, exp, m, frac);
}
