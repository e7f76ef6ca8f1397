/* The integer part of a float, modulo 2^32 (two's complement for a
   negative one): every value a signed or an unsigned 32-bit integer
   holds converts exactly; infinities and NaNs give 0. */
#include "intlib.h"

zv_u32 __zv_fptol(zv_u32 a) {
  zv_u8 e = (zv_u8)(a >> 23);
  zv_u32 m = (a & 0x7FFFFFUL) | 0x800000UL;
  if (e < 127 || e >= 150 + 32) return 0;
  if (e >= 150)
    m <<= e - 150;
  else
    m >>= 150 - e;
  return (a >> 31) ? 0 - m : m;
}
