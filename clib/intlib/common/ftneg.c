/* The negation of a 24-bit float: its sign bit changed. */
#include "intlib.h"

zv_u24 __ftneg(zv_u24 a) { return ZV_W24(a ^ 0x800000UL); }
