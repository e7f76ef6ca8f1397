/* strtol: the long at the start of a string. */
#include <stdlib.h>
#include "zvlib.h"

long strtol(const char *nptr, char **endptr, int base) {
  return (long)__zv_strtoxl(nptr, endptr, base, 1);
}
