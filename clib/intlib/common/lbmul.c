/* The whole 16-bit product of two unsigned bytes. */
#include "intlib.h"

zv_u16 __lbmul(zv_u8 multiplier, zv_u8 multiplicand) {
  zv_u16 product, wide = multiplicand;
  ZV_UMUL(zv_u16, ZV_SAME, multiplier, wide, product);
  return product;
}
