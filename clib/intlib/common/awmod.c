/* The remainder of two 16-bit signed integers, with the dividend's
   sign (a divisor of 0 gives the dividend). */
#include "intlib.h"

zv_s16 __awmod(zv_s16 dividend, zv_s16 divisor) {
  ZV_SDIVMOD(zv_s16, zv_u16, 16, ZV_SAME, ZV_SAME, dividend, divisor, 1);
}
