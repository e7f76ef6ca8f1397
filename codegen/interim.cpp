// interim: provisional forms of the steps of the whole-program pass that
// the allocation, optimisation and output modules will provide, so that
// the program runs end to end before they are written.  Each does the
// least the pass relies on; each goes when its module is written:
//  - the compiled stack and frame layout (allocateStacks, resetStackUse,
//    writeStackLayout, spacesCanHold);
//  - the block optimiser with its dry emissions (funcOptimise, funcDryEmit,
//    funcBankFixpoint) and the function output (funcOutput, dumpauto);
//  - the data, the reports, coverage and the debug file's header
//    (outputData, writeReports*, reportFunctionInfo, ccov*,
//    sdb_writeHeader).
#include <set>

#include "vector.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_optim.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"

namespace {

// The functions whose code has been written.
std::set<CgSymbol *> written;

}  // namespace

void allocateStacks(void) {}
void resetStackUse(void) {}
void funcOptimise(CgSymbol *fn) { (void)fn; }
void funcDryEmit(CgSymbol *fn, uint32_t depth) {
  (void)fn;
  (void)depth;
}
void funcBankFixpoint(CgSymbol *fn, uint32_t depth) {
  (void)fn;
  (void)depth;
}
void dumpauto(CgSymbol *fn, uint32_t depth) {
  (void)fn;
  (void)depth;
}
void outputData(void) {}
void writeStackLayout(vector *frameObjects) { (void)frameObjects; }
void writeReportsBeforeMain(void) {}
void writeReportsAfterMain(void) {}
void reportFunctionInfo(CgSymbol *fn, uint32_t depth) {
  (void)fn;
  (void)depth;
}
void ccovPrepare(void) {}
void ccovWriteTables(void) {}
void sdb_writeHeader(void) {}

// Every tree of the function through the code selector, once per function.
void funcOutput(CgSymbol *fn, uint32_t depth) {
  (void)depth;
  CgFuncRec *rec = fn->s_funcrec;
  if (rec == nullptr || !written.insert(fn).second) return;
  cg_run.curFunc = fn;
  if (rec->f_entry != nullptr) {
    nodeSetLocation(rec->f_entry);
    cg_genTree(rec->f_entry);
  }
  for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
    CgNode *t = static_cast<CgNode *>(vec_elementAt(rec->f_trees, i));
    nodeSetLocation(t);
    cg_genTree(t);
  }
  cg_run.curFunc = nullptr;
}

// ---------------------------------------------------------------------------
// Node queries of the function marks (the lowering asks them)

// Whether the space and the spaces that enclose it can take n more bytes.
bool spacesCanHold(CgVarspace *vs, uint32_t n) {
  for (; vs != nullptr; vs = vs->v_parent)
    if (vs->v_size != 0 && static_cast<uint64_t>(usageSize(vs)) + n > vs->v_size) return false;
  return true;
}
