/* strtoul: the unsigned long at the start of a string. */
#include <stdlib.h>
#include "zvlib.h"

unsigned long strtoul(const char *nptr, char **endptr, int base) {
  return __zv_strtoxl(nptr, endptr, base, 0);
}
