/* The compound assignment of the difference of 32-bit floats: stores the
   result in the object the pointer reaches and returns it. */
#include "intlib.h"

zv_fl __asflsub(zv_fl *object, zv_fl operand) {
  zv_flbits x, y;
  x.f = *object;
  y.f = operand;
  y.u ^= 0x80000000UL; /* the operand negated */
  x.u = __zv_fpadd(x.u, y.u, 23);
  *object = x.f;
  return x.f;
}
