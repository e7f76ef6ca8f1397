/* A 8-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_u24 __lbtoft(zv_u8 value) { return ZV_FT_NARROW(__zv_fpfromu(value, 0, 15)); }
