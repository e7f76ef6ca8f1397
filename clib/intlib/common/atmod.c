/* The remainder of two 24-bit signed integers, with the dividend's
   sign (a divisor of 0 gives the dividend). */
#include "intlib.h"

zv_s24 __atmod(zv_s24 dividend, zv_s24 divisor) {
  ZV_SDIVMOD(zv_s24, zv_u24, 24, ZV_W24, ZV_S24, dividend, divisor, 1);
}
