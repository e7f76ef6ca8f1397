/* The sum of two 24-bit floats. */
#include "intlib.h"

zv_u24 __ftadd(zv_u24 a, zv_u24 b) {
  return ZV_FT_NARROW(__zv_fpadd(ZV_FT_WIDE(a), ZV_FT_WIDE(b), 15));
}
