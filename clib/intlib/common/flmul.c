/* The product of two 32-bit floats. */
#include "intlib.h"

zv_u32 __flmul(zv_u32 a, zv_u32 b) { return __zv_fpmul(a, b, 23); }
