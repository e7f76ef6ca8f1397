/* strtold: the long double at the start of a string (long double is
   double). */
#include <stdlib.h>

long double strtold(const char *nptr, char **endptr) { return strtod(nptr, endptr); }
