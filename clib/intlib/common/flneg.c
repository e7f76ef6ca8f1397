/* The negation of a 32-bit float: its sign bit changed. */
#include "intlib.h"

zv_u32 __flneg(zv_u32 a) { return a ^ 0x80000000UL; }
