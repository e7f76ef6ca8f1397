/* The quotient of two 64-bit unsigned integers (a divisor of 0 gives
   every bit set). */
#include "intlib.h"

zv_u64 __lodiv(zv_u64 dividend, zv_u64 divisor) {
  zv_u64 rem;
  ZV_UDIVMOD(zv_u64, 64, ZV_SAME, dividend, divisor, rem);
  return dividend;
}
