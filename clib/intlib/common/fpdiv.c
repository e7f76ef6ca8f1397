/* The quotient of two floats: 30 quotient bits of the mantissas by shift
   and subtract, a sticky bit for a remainder left, then rounded.  A
   finite number divided by zero gives infinity, 0/0 and infinity over
   infinity a NaN. */
#include "intlib.h"

zv_u32 __zv_fpdiv(zv_u32 a, zv_u32 b, zv_u8 frac) {
  zv_u8 ea = (zv_u8)(a >> 23), eb = (zv_u8)(b >> 23), sign = (zv_u8)((a ^ b) >> 31), n;
  zv_u32 ma = a & 0x7FFFFFUL, mb = b & 0x7FFFFFUL, q;
  zv_u32 zero = sign ? 0x80000000UL : 0, inf = zero | 0x7F800000UL;
  zv_s16 exp;
  if ((ea == 255 && ma) || (eb == 255 && mb)) return ZV_FNAN;
  if (ea == 255) return eb == 255 ? ZV_FNAN : inf;
  if (eb == 255) return zero;
  if (eb == 0) return ea == 0 ? ZV_FNAN : inf;
  if (ea == 0) return zero;
  ma |= 0x800000UL;
  mb |= 0x800000UL;
  exp = (zv_s16)ea - eb + 127;
  if (ma < mb) {
    ma <<= 1;
    --exp;
  }
  q = 0;
  for (n = 30; n; --n) {
    q <<= 1;
    if (ma >= mb) {
      ma -= mb;
      q |= 1;
    }
    ma <<= 1;
  }
  if (ma) q |= 1;
  return __zv_fpround(sign, exp, q, frac);
}
