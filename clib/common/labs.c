/* labs: the magnitude of a long. */
#include <stdlib.h>

long labs(long j) { return j < 0 ? -j : j; }
