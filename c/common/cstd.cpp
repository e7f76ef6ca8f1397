// cstd: the C standard of the process (C90 until a program selects C99).
#include "cstd.h"

CStdState cstd_state;
