/* Whether 32-bit float a is greater than or equal to b: 1 or 0 (0 when
   either is a NaN). */
#include "intlib.h"

zv_u8 __flge(zv_u32 a, zv_u32 b) { return __zv_fpge(a, b); }
