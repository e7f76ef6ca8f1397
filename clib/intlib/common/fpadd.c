/* The sum of two floats: the smaller magnitude is aligned to the larger
   with a sticky bit for what is shifted out, added or subtracted, and the
   result normalised and rounded.  Numbers below the smallest normal one
   count as zero; an exact cancellation gives +0. */
#include "intlib.h"

zv_u32 __zv_fpadd(zv_u32 a, zv_u32 b, zv_u8 frac) {
  zv_u8 ea = (zv_u8)(a >> 23), eb = (zv_u8)(b >> 23), sa = (zv_u8)(a >> 31), sb;
  zv_u32 ma, mb, t;
  zv_u8 d;
  zv_s16 exp;
  if ((a & 0x7FFFFFFFUL) < (b & 0x7FFFFFFFUL)) {
    t = a;
    a = b;
    b = t;
    d = ea;
    ea = eb;
    eb = d;
    sa = (zv_u8)(a >> 31);
  }
  sb = (zv_u8)(b >> 31);
  ma = a & 0x7FFFFFUL;
  mb = b & 0x7FFFFFUL;
  if (ea == 255) {
    /* a NaN, or infinity minus infinity */
    if (ma || (eb == 255 && (mb || sa != sb))) return ZV_FNAN;
    return a;
  }
  if (eb == 0) {
    if (ea == 0) return (sa & sb) ? 0x80000000UL : 0;
    return a;
  }
  ma = (ma | 0x800000UL) << 6;
  mb = (mb | 0x800000UL) << 6;
  d = (zv_u8)(ea - eb);
  if (d >= 31) {
    mb = 1;
  } else if (d) {
    t = mb >> d;
    if ((t << d) != mb) t |= 1;
    mb = t;
  }
  exp = ea;
  if (sa == sb) {
    ma += mb;
    if (ma & 0x40000000UL) {
      ma = (ma >> 1) | (ma & 1);
      ++exp;
    }
  } else {
    ma -= mb;
    if (!ma) return 0;
    while (!(ma & 0x20000000UL)) {
      ma <<= 1;
      --exp;
    }
  }
  return __zv_fpround(sa, exp, ma, frac);
}
