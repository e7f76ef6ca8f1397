/* div: quotient and remainder of int division, the quotient truncated
   towards zero. */
#include <stdlib.h>

div_t div(int numer, int denom) {
  div_t r;
  r.quot = numer / denom;
  r.rem = numer % denom;
  return r;
}
