/* The low 16 bits of the product of two 16-bit integers (the same bits
   for signed and unsigned operands). */
#include "intlib.h"

zv_u16 __wmul(zv_u16 multiplier, zv_u16 multiplicand) {
  zv_u16 product;
  ZV_UMUL(zv_u16, ZV_SAME, multiplier, multiplicand, product);
  return product;
}
