/* The quotient of two 8-bit signed integers, rounded toward zero (a
   divisor of 0 gives -1 for a dividend of 0 or more and 1 for a
   negative one). */
#include "intlib.h"

zv_s8 __abdiv(zv_s8 dividend, zv_s8 divisor) {
  ZV_SDIVMOD(zv_s8, zv_u8, 8, ZV_SAME, ZV_SAME, dividend, divisor, 0);
}
