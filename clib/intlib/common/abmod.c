/* The remainder of two 8-bit signed integers, with the dividend's
   sign (a divisor of 0 gives the dividend). */
#include "intlib.h"

zv_s8 __abmod(zv_s8 dividend, zv_s8 divisor) {
  ZV_SDIVMOD(zv_s8, zv_u8, 8, ZV_SAME, ZV_SAME, dividend, divisor, 1);
}
