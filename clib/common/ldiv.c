/* ldiv: quotient and remainder of long division, the quotient truncated
   towards zero. */
#include <stdlib.h>

ldiv_t ldiv(long numer, long denom) {
  ldiv_t r;
  r.quot = numer / denom;
  r.rem = numer % denom;
  return r;
}
