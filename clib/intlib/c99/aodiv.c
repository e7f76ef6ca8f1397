/* The quotient of two 64-bit signed integers, rounded toward zero (a
   divisor of 0 gives -1 for a dividend of 0 or more and 1 for a
   negative one). */
#include "intlib.h"

zv_s64 __aodiv(zv_s64 dividend, zv_s64 divisor) {
  ZV_SDIVMOD(zv_s64, zv_u64, 64, ZV_SAME, ZV_SAME, dividend, divisor, 0);
}
