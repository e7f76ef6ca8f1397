/* The low 32 bits of the product of two 32-bit integers (the same bits
   for signed and unsigned operands), from the products of their bytes:
   each pair of bytes is one 8x8 multiply of the hardware, and only the
   pairs whose product reaches the low 32 bits are formed (ten of the
   sixteen).  The pairs of the upper half are summed in a word, those of
   the top byte in a byte: what they carry out lies above bit 31. */
#include "intlib.h"

zv_u32 __lmul(zv_u32 multiplier, zv_u32 multiplicand) {
  zv_u32 product;
  zv_u16 high;
  zv_u8 top;
  product = ZV_P(ZV_B(multiplier, 1), ZV_B(multiplicand, 0));
  product += ZV_P(ZV_B(multiplier, 0), ZV_B(multiplicand, 1));
  product <<= 8;
  product += ZV_P(ZV_B(multiplier, 0), ZV_B(multiplicand, 0));
  high = ZV_P(ZV_B(multiplier, 0), ZV_B(multiplicand, 2));
  high += ZV_P(ZV_B(multiplier, 1), ZV_B(multiplicand, 1));
  high += ZV_P(ZV_B(multiplier, 2), ZV_B(multiplicand, 0));
  top = (zv_u8)ZV_P(ZV_B(multiplier, 0), ZV_B(multiplicand, 3));
  top += (zv_u8)ZV_P(ZV_B(multiplier, 1), ZV_B(multiplicand, 2));
  top += (zv_u8)ZV_P(ZV_B(multiplier, 2), ZV_B(multiplicand, 1));
  top += (zv_u8)ZV_P(ZV_B(multiplier, 3), ZV_B(multiplicand, 0));
  high += (zv_u16)top << 8;
  product += (zv_u32)high << 16;
  return product;
}
