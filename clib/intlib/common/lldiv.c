/* The quotient of two 32-bit unsigned integers (a divisor of 0 gives
   every bit set). */
#include "intlib.h"

zv_u32 __lldiv(zv_u32 dividend, zv_u32 divisor) {
  zv_u32 rem;
  ZV_UDIVMOD(zv_u32, 32, ZV_SAME, dividend, divisor, rem);
  return dividend;
}
