/* strtox.h: the scan shared by the string-to-integer conversions.  The
   source that includes it defines first
     STRTOX_FUNC   the name of the function to make
     STRTOX_UTYPE  the unsigned type the digits are gathered in
     STRTOX_UMAX   the largest value of that type
     STRTOX_SMAX   the largest value of the signed type of that width
   The function converts the initial part of nptr as strtol does for the
   base (0, or 2 to 36; another base converts nothing).  With is_signed
   clear the result is the value, negated in the unsigned type after a
   minus sign, as strtoul gives it; with is_signed set it holds the bits of
   the signed result (in two's complement of the unsigned type).  A value
   out of range sets errno to ERANGE and gives the limit of the range.  Without any digit nothing is converted: the
   result is 0 and *endptr (when endptr is not NULL) is nptr. */
#include <errno.h>
#include <stddef.h>
#include "zvlib.h"

static int strtox_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

STRTOX_UTYPE STRTOX_FUNC(const char *nptr, char **endptr, int base, int is_signed) {
  int negative;
  int overflow = 0;
  int any = 0;
  STRTOX_UTYPE value = 0;
  STRTOX_UTYPE limit;
  const char *s = __zv_sign(nptr, &negative);

  if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
      strtox_digit(s[2]) < 16) {
    s += 2;
    base = 16;
  } else if (base == 0) {
    base = s[0] == '0' ? 8 : 10;
  }
  if (base >= 2 && base <= 36) {
    if (!is_signed)
      limit = STRTOX_UMAX;
    else if (negative)
      limit = (STRTOX_UTYPE)STRTOX_SMAX + 1;
    else
      limit = STRTOX_SMAX;
    for (;; ++s) {
      int d = strtox_digit(*s);
      if (d >= base) break;
      any = 1;
      if (overflow) continue;
      if (value > (limit - (STRTOX_UTYPE)d) / (STRTOX_UTYPE)base)
        overflow = 1;
      else
        value = value * (STRTOX_UTYPE)base + (STRTOX_UTYPE)d;
    }
  }
  if (!any) {
    if (endptr != NULL) *endptr = (char *)nptr;
    return 0;
  }
  if (endptr != NULL) *endptr = (char *)s;
  if (overflow) {
    errno = ERANGE;
    return is_signed && negative ? (STRTOX_UTYPE)0 - limit : limit;
  }
  return negative ? (STRTOX_UTYPE)0 - value : value;
}
