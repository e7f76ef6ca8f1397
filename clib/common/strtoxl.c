/* strtoxl: the scan of strtol and strtoul, in unsigned long. */
#include <limits.h>
#include "zvlib.h"

#define STRTOX_FUNC __zv_strtoxl
#define STRTOX_UTYPE unsigned long
#define STRTOX_UMAX ULONG_MAX
#define STRTOX_SMAX LONG_MAX
#include "strtox.h"
