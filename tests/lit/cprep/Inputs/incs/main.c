/*
 * Quotes find local_q beside this file; angle brackets depend on the include path.
 */
#include "q.h"
#include <q.h>
#include "only.h"
/* The macro is expanded first, then its result is read as a header name. */
#define HDR <only.h>
#include HDR
#include "sub/inner.h"
#include "sub\x.h"
#include "Lower.h"
#include "q.h"
end
