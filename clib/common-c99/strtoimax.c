/* strtoimax: the intmax_t at the start of a string. */
#include <inttypes.h>
#include "zvlib.h"

intmax_t strtoimax(const char *nptr, char **endptr, int base) {
  return (intmax_t)__zv_strtoxll(nptr, endptr, base, 1);
}
