/* The low 32 bits of the product of two 32-bit integers (the same bits
   for signed and unsigned operands). */
#include "intlib.h"

zv_u32 __lmul(zv_u32 multiplier, zv_u32 multiplicand) {
  zv_u32 product;
  ZV_UMUL(zv_u32, ZV_SAME, multiplier, multiplicand, product);
  return product;
}
