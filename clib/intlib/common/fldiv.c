/* The quotient of two 32-bit floats. */
#include "intlib.h"

zv_u32 __fldiv(zv_u32 a, zv_u32 b) { return __zv_fpdiv(a, b, 23); }
