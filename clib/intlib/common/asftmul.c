/* The compound assignment of the product of 24-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_u24 __asftmul(zv_u24 *object, zv_u24 operand) {
  return *object = ZV_FT_NARROW(__zv_fpmul(ZV_FT_WIDE(*object), ZV_FT_WIDE(operand), 15));
}
