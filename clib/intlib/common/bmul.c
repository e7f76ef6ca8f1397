/* The low 8 bits of the product of two bytes (the same bits for signed
   and unsigned operands). */
#include "intlib.h"

zv_u8 __bmul(zv_u8 multiplier, zv_u8 multiplicand) {
  zv_u8 product;
  ZV_UMUL(zv_u8, ZV_SAME, multiplier, multiplicand, product);
  return product;
}
