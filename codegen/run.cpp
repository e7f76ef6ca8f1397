// run: the code generator's run state.
#include "cg_run.h"

CgRunState cg_run;
