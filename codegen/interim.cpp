// interim: provisional forms of the steps of the whole-program pass that
// the allocation, optimisation and output modules will provide, so that
// the program runs end to end before they are written.  Each does the
// least the pass relies on; each goes when its module is written:
//  - the compiled stack and frame layout (allocateStacks, resetStackUse,
//    writeStackLayout, spacesCanHold);
//  - the frame layout (dumpauto);
//  - coverage and the debug file's header (ccov*, sdb_writeHeader).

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

void allocateStacks(void) {}
void resetStackUse(void) {}
void dumpauto(CgSymbol *fn, uint32_t depth) {
  (void)fn;
  (void)depth;
}
void writeStackLayout(vector *frameObjects) { (void)frameObjects; }
void ccovPrepare(void) {}
void ccovWriteTables(void) {}
void sdb_writeHeader(void) {}

// ---------------------------------------------------------------------------
// Node queries of the function marks (the lowering asks them)

// Whether the space and the spaces that enclose it can take n more bytes.
bool spacesCanHold(CgVarspace *vs, uint32_t n) {
  for (; vs != nullptr; vs = vs->v_parent)
    if (vs->v_size != 0 && static_cast<uint64_t>(usageSize(vs)) + n > vs->v_size) return false;
  return true;
}
