/* strtod: the floating number at the start of a string: optional white
   space and sign, decimal digits with an optional point, and an optional
   exponent.  A value beyond the range of double gives DBL_MAX with its
   sign, one too small to represent gives 0; both set errno to ERANGE. */
#include <errno.h>
#include <float.h>
#include <stdlib.h>
#include "zvlib.h"

/* Significant digits gathered; later ones only move the decimal point. */
#define STRTOD_DIGITS 17

/* 10 to the power n, for n from 0 to 32, by squaring. */
static double strtod_pow10(int n) {
  double r = 1.0;
  double b = 10.0;
  while (n != 0) {
    if (n & 1) r *= b;
    n >>= 1;
    if (n != 0) b *= b;
  }
  return r;
}

double strtod(const char *nptr, char **endptr) {
  int negative;
  int digits = 0;
  int significant = 0;
  int exp10 = 0;
  double value = 0.0;
  const char *s = __zv_sign(nptr, &negative);

  for (; *s >= '0' && *s <= '9'; ++s, ++digits) {
    if (significant < STRTOD_DIGITS) {
      value = value * 10.0 + (*s - '0');
      if (value != 0.0) ++significant;
    } else {
      ++exp10;
    }
  }
  if (*s == '.') {
    for (++s; *s >= '0' && *s <= '9'; ++s, ++digits) {
      if (significant < STRTOD_DIGITS) {
        value = value * 10.0 + (*s - '0');
        if (value != 0.0) ++significant;
        --exp10;
      }
    }
  }
  if (digits == 0) {
    if (endptr != NULL) *endptr = (char *)nptr;
    return 0.0;
  }
  if (*s == 'e' || *s == 'E') {
    const char *e = s + 1;
    int eneg = 0;
    int ev = 0;
    if (*e == '-') {
      eneg = 1;
      ++e;
    } else if (*e == '+') {
      ++e;
    }
    if (*e >= '0' && *e <= '9') {
      for (; *e >= '0' && *e <= '9'; ++e)
        if (ev < 10000) ev = ev * 10 + (*e - '0');
      exp10 += eneg ? -ev : ev;
      s = e;
    }
  }
  if (endptr != NULL) *endptr = (char *)s;

  if (value != 0.0) {
    /* The decimal exponent of the leading digit decides a range error
       before any scaling could overflow. */
    int lead = exp10 + significant - 1;
    if (lead > DBL_MAX_10_EXP) {
      errno = ERANGE;
      return negative ? -DBL_MAX : DBL_MAX;
    }
    if (lead < DBL_MIN_10_EXP - 1) {
      errno = ERANGE;
      return 0.0;
    }
    while (exp10 > 0) {
      int step = exp10 > 32 ? 32 : exp10;
      value *= strtod_pow10(step);
      exp10 -= step;
    }
    while (exp10 < 0) {
      int step = -exp10 > 32 ? 32 : -exp10;
      value /= strtod_pow10(step);
      exp10 += step;
    }
    if (value > DBL_MAX) {
      errno = ERANGE;
      value = DBL_MAX;
    } else if (value < DBL_MIN) {
      errno = ERANGE;
      value = 0.0;
    }
  }
  return negative ? -value : value;
}
