/* The remainder of two 64-bit signed integers, with the dividend's sign
   (a divisor of 0 gives the dividend). */
#include "intlib.h"

zv_s64 __aomod(zv_s64 dividend, zv_s64 divisor) {
  ZV_SDIVMOD(zv_s64, zv_u64, 64, ZV_SAME, ZV_SAME, dividend, divisor, 1);
}
