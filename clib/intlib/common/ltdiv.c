/* The quotient of two 24-bit unsigned integers (a divisor of 0 gives
   every bit set). */
#include "intlib.h"

zv_u24 __ltdiv(zv_u24 dividend, zv_u24 divisor) {
  zv_u24 rem;
  ZV_UDIVMOD(zv_u24, 24, ZV_W24, dividend, divisor, rem);
  return dividend;
}
