/* The low 64 bits of the product of two 64-bit integers (the same bits
   for signed and unsigned operands). */
#include "intlib.h"

zv_u64 __omul(zv_u64 multiplier, zv_u64 multiplicand) {
  zv_u64 product;
  ZV_UMUL(zv_u64, ZV_SAME, multiplier, multiplicand, product);
  return product;
}
