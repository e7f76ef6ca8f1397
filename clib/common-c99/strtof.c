/* strtof: the float at the start of a string (float and double have the
   same width in C99). */
#include <stdlib.h>

float strtof(const char *nptr, char **endptr) { return (float)strtod(nptr, endptr); }
