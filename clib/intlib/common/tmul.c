/* The low 24 bits of the product of two 24-bit integers (the same bits
   for signed and unsigned operands). */
#include "intlib.h"

zv_u24 __tmul(zv_u24 multiplier, zv_u24 multiplicand) {
  zv_u24 product;
  ZV_UMUL(zv_u24, ZV_W24, multiplier, multiplicand, product);
  return product;
}
