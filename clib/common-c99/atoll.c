/* atoll: the decimal long long at the start of a string. */
#include <stdlib.h>

long long atoll(const char *nptr) { return strtoll(nptr, (char **)NULL, 10); }
