/* The quotient of two 16-bit signed integers, rounded toward zero (a
   divisor of 0 gives -1 for a dividend of 0 or more and 1 for a
   negative one). */
#include "intlib.h"

zv_s16 __awdiv(zv_s16 dividend, zv_s16 divisor) {
  ZV_SDIVMOD(zv_s16, zv_u16, 16, ZV_SAME, ZV_SAME, dividend, divisor, 0);
}
