/* strtoxll: the scan of strtoll and strtoull, in unsigned long long. */
#include <limits.h>
#include "zvlib.h"

#define STRTOX_FUNC __zv_strtoxll
#define STRTOX_UTYPE unsigned long long
#define STRTOX_UMAX ULLONG_MAX
#define STRTOX_SMAX LLONG_MAX
#include "strtox.h"
