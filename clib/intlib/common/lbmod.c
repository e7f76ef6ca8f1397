/* The remainder of two 8-bit unsigned integers (a divisor of 0 gives
   the dividend). */
#include "intlib.h"

zv_u8 __lbmod(zv_u8 dividend, zv_u8 divisor) {
  zv_u8 rem;
  ZV_UDIVMOD(zv_u8, 8, ZV_SAME, dividend, divisor, rem);
  return rem;
}
