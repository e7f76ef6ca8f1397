/* atoi: the decimal int at the start of a string. */
#include <stdlib.h>

int atoi(const char *nptr) { return (int)strtol(nptr, (char **)NULL, 10); }
