/* Whether 24-bit float a is greater than or equal to b: 1 or 0 (0 when
   either is a NaN). */
#include "intlib.h"

zv_u8 __ftge(zv_u24 a, zv_u24 b) { return __zv_fpge(ZV_FT_WIDE(a), ZV_FT_WIDE(b)); }
