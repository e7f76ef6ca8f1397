/* The quotient of two 24-bit signed integers, rounded toward zero (a
   divisor of 0 gives -1 for a dividend of 0 or more and 1 for a
   negative one). */
#include "intlib.h"

zv_s24 __atdiv(zv_s24 dividend, zv_s24 divisor) {
  ZV_SDIVMOD(zv_s24, zv_u24, 24, ZV_W24, ZV_S24, dividend, divisor, 0);
}
