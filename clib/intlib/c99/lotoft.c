/* A 64-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_u24 __lotoft(zv_u64 value) { return ZV_FT_NARROW(__zv_fpfromu64(value, 0, 15)); }
