/* imaxabs: the magnitude of an intmax_t. */
#include <inttypes.h>

intmax_t imaxabs(intmax_t j) { return j < 0 ? -j : j; }
