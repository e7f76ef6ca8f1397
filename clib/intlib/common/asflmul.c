/* The compound assignment of the product of 32-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_u32 __asflmul(zv_u32 *object, zv_u32 operand) {
  return *object = __zv_fpmul(*object, operand, 23);
}
