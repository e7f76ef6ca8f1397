/* The compound assignment *= of 64-bit integers: multiplies the object
   the pointer reaches by the operand, stores the low 64 bits of the
   product there and returns them. */
#include "intlib.h"

extern zv_u64 __omul(zv_u64, zv_u64);

zv_u64 __asomul(zv_u64 *object, zv_u64 operand) {
  zv_u64 product = __omul(*object, operand);
  *object = product;
  return product;
}
