// interim: provisional forms of the steps of the whole-program pass that
// the allocation, optimisation and output modules will provide, so that
// the program runs end to end before they are written.  Each does the
// least the pass relies on; each goes when its module is written:
//  - coverage (ccov*).

#include "vector.h"

#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_optim.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "mach.h"

void ccovPrepare(void) {}
void ccovWriteTables(void) {}
