/* abs: the magnitude of an int. */
#include <stdlib.h>

int abs(int j) { return j < 0 ? -j : j; }
