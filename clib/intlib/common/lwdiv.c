/* The quotient of two 16-bit unsigned integers (a divisor of 0 gives
   every bit set). */
#include "intlib.h"

zv_u16 __lwdiv(zv_u16 dividend, zv_u16 divisor) {
  zv_u16 rem;
  ZV_UDIVMOD(zv_u16, 16, ZV_SAME, dividend, divisor, rem);
  return dividend;
}
