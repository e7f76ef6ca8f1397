/* imaxdiv: quotient and remainder of intmax_t division, the quotient
   truncated towards zero. */
#include <inttypes.h>

imaxdiv_t imaxdiv(intmax_t numer, intmax_t denom) {
  imaxdiv_t r;
  r.quot = numer / denom;
  r.rem = numer % denom;
  return r;
}
