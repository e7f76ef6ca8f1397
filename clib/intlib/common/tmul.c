/* The low 24 bits of the product of two 24-bit integers (the same bits
   for signed and unsigned operands), from the products of their bytes as
   for 32 bits: the six pairs that reach the low 24 bits, the top byte's
   pairs summed in a byte. */
#include "intlib.h"

zv_u24 __tmul(zv_u24 multiplier, zv_u24 multiplicand) {
  zv_u32 a = multiplier, b = multiplicand, product;
  zv_u8 top;
  product = ZV_P(ZV_B(a, 0), ZV_B(b, 0));
  product += (zv_u32)ZV_P(ZV_B(a, 0), ZV_B(b, 1)) << 8;
  product += (zv_u32)ZV_P(ZV_B(a, 1), ZV_B(b, 0)) << 8;
  top = (zv_u8)ZV_P(ZV_B(a, 0), ZV_B(b, 2));
  top += (zv_u8)ZV_P(ZV_B(a, 1), ZV_B(b, 1));
  top += (zv_u8)ZV_P(ZV_B(a, 2), ZV_B(b, 0));
  product += (zv_u32)top << 16;
  return ZV_W24(product);
}
