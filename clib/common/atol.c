/* atol: the decimal long at the start of a string. */
#include <stdlib.h>

long atol(const char *nptr) { return strtol(nptr, (char **)NULL, 10); }
