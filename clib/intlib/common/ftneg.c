/* The negation of a 24-bit float: its sign bit changed. */
#include "intlib.h"

zv_ft __ftneg(zv_ft a) {
  zv_ftbits x;
  x.f = a;
  x.u = ZV_W24(x.u ^ 0x800000UL);
  return x.f;
}
