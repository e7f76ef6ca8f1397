/* strcoll: in the "C" locale collation is the order of strcmp. */
#include <string.h>

int strcoll(const char *a, const char *b) { return strcmp(a, b); }
