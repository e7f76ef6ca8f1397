/* The remainder of two 32-bit unsigned integers (a divisor of 0 gives
   the dividend). */
#include "intlib.h"

zv_u32 __llmod(zv_u32 dividend, zv_u32 divisor) {
  zv_u32 rem;
  ZV_UDIVMOD(zv_u32, 32, ZV_SAME, dividend, divisor, rem);
  return rem;
}
