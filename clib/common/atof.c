/* atof: the floating number at the start of a string. */
#include <stdlib.h>

double atof(const char *nptr) { return strtod(nptr, (char **)NULL); }
