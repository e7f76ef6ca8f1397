/* strtoull: the unsigned long long at the start of a string. */
#include <stdlib.h>
#include "zvlib.h"

unsigned long long strtoull(const char *nptr, char **endptr, int base) {
  return __zv_strtoxll(nptr, endptr, base, 0);
}
