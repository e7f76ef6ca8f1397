/* The compound assignment of the sum of 24-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_u24 __asftadd(zv_u24 *object, zv_u24 operand) {
  return *object = ZV_FT_NARROW(__zv_fpadd(ZV_FT_WIDE(*object), ZV_FT_WIDE(operand), 15));
}
