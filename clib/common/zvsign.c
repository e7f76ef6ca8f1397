/* __zv_sign: the white space and the sign before a number, for the
   string-to-number conversions. */
#include "zvlib.h"

const char *__zv_sign(const char *s, int *negative) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  *negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  return s;
}
