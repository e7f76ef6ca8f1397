/* The remainder of two 32-bit signed integers, with the dividend's
   sign (a divisor of 0 gives the dividend). */
#include "intlib.h"

zv_s32 __almod(zv_s32 dividend, zv_s32 divisor) {
  ZV_SDIVMOD(zv_s32, zv_u32, 32, ZV_SAME, ZV_SAME, dividend, divisor, 1);
}
