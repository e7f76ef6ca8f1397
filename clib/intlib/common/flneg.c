/* The negation of a 32-bit float: its sign bit changed. */
#include "intlib.h"

zv_fl __flneg(zv_fl a) {
  zv_flbits x;
  x.f = a;
  x.u ^= 0x80000000UL;
  return x.f;
}
