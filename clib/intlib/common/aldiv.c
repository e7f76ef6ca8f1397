/* The quotient of two 32-bit signed integers, rounded toward zero (a
   divisor of 0 gives -1 for a dividend of 0 or more and 1 for a
   negative one). */
#include "intlib.h"

zv_s32 __aldiv(zv_s32 dividend, zv_s32 divisor) {
  ZV_SDIVMOD(zv_s32, zv_u32, 32, ZV_SAME, ZV_SAME, dividend, divisor, 0);
}
