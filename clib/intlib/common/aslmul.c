/* The compound assignment *= of 32-bit integers: multiplies the object
   the pointer reaches by the operand, stores the low 32 bits of the
   product there and returns them. */
#include "intlib.h"

extern zv_u32 __lmul(zv_u32, zv_u32);

zv_u32 __aslmul(zv_u32 *object, zv_u32 operand) {
  zv_u32 product = __lmul(*object, operand);
  *object = product;
  return product;
}
