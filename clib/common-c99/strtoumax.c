/* strtoumax: the uintmax_t at the start of a string. */
#include <inttypes.h>
#include "zvlib.h"

uintmax_t strtoumax(const char *nptr, char **endptr, int base) {
  return __zv_strtoxll(nptr, endptr, base, 0);
}
