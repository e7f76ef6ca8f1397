/* The float of an integer given by its magnitude and sign, rounded to
   nearest, ties to even. */
#include "intlib.h"

zv_u32 __zv_fpfromu(zv_u32 mag, zv_u8 neg, zv_u8 frac) { ZV_FPFROMU(mag, neg, frac); }
