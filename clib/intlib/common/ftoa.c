/* A 24-bit float widened to a 32-bit float: the same value, exactly. */
#include "intlib.h"

zv_u32 __ftoa(zv_u24 a) { return ZV_FT_WIDE(a); }
