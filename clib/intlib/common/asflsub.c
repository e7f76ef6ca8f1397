/* The compound assignment of the difference of 32-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_u32 __asflsub(zv_u32 *object, zv_u32 operand) {
  return *object = __zv_fpadd(*object, operand ^ 0x80000000UL, 23);
}
