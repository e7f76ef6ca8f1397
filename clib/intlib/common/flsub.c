/* The difference of two 32-bit floats. */
#include "intlib.h"

zv_u32 __flsub(zv_u32 a, zv_u32 b) { return __zv_fpadd(a, b ^ 0x80000000UL, 23); }
