/* isgraph: a printing character other than the space (33 to 126). */
#include <ctype.h>

int isgraph(int c) { return (unsigned)c - 33u < 94u; }
