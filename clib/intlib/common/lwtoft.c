/* A 16-bit unsigned integer converted to a 24-bit float, rounded to
   nearest. */
#include "intlib.h"

zv_u24 __lwtoft(zv_u16 value) { return ZV_FT_NARROW(__zv_fpfromu(value, 0, 15)); }
