/* strtoll: the long long at the start of a string. */
#include <stdlib.h>
#include "zvlib.h"

long long strtoll(const char *nptr, char **endptr, int base) {
  return (long long)__zv_strtoxll(nptr, endptr, base, 1);
}
