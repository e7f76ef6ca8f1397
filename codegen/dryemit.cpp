// dryemit: the dry emission of a function and the fixpoint of the machine
// state on entry to its blocks.  A dry pass selects and "writes" every
// block with output suppressed, so that each block learns what its code
// does to the tracked machine bits (on KOR18 the bank select register);
// the fixpoint then gives every block the state its predecessors agree on
// and repeats the dry pass until those states settle, and exports to the
// callers the state the function leaves and the bits it keeps.
#include "vector.h"

#include "cg_block.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "mach.h"

namespace {

// The bound on dry passes of one function's fixpoint.
constexpr uint32_t FIXPOINT_PASSES_MAX = 5;

CgBlock *blockAt(CgFuncRec *rec, uint32_t i) {
  return static_cast<CgBlock *>(vec_elementAt(rec->f_blocks, i));
}

}  // namespace

void funcEnterState(CgSymbol *fn) {
  trackedState.known = fn->s_entrystate[0];
  trackedState.values = fn->s_entrystate[1];
  if (isAsmCallRoot(symName(fn))) trackedState.known = 0;
}

void funcNoteBodyState(CgSymbol *fn) {
  fn->s_bodystate[0] = trackedState.known;
  fn->s_bodystate[1] = trackedState.values;
}

void funcDryEmit(CgSymbol *fn, uint32_t depth) {
  (void)depth;
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr) return;
  uint8_t savedOff = cg_run.codeOutputOff;
  uint8_t savedPending = cg_run.psectChangePending;
  CgSymbol *savedFunc = cg_run.curFunc;
  cg_run.codeOutputOff = 1;
  cg_run.curFunc = fn;
  trackedState.modified = 0;
  mach_initRegSets();
  funcEnterState(fn);
  funcLayoutParams(fn);
  emitFuncEntry(fn);
  funcEntryMoves(fn);
  funcNoteBodyState(fn);
  for (uint32_t i = 0; i < vec_size(rec->f_blocks); ++i) blockEmit(fn, i);
  cg_run.curFunc = savedFunc;
  cg_run.codeOutputOff = savedOff;
  // The psects the dry pass selected are not ones the output has entered.
  cg_run.psectChangePending = savedPending;
}

bool blockSettleStates(CgSymbol *fn) {
  CgFuncRec *rec = fn->s_funcrec;
  uint32_t n = vec_size(rec->f_blocks);
  bool changed = false;
  uint64_t prevKnown = fn->s_bodystate[0], prevValues = fn->s_bodystate[1];
  for (uint32_t i = 0; i < n; ++i) {
    CgBlock *b = blockAt(rec, i);
    uint64_t known = prevKnown, values = prevValues;
    if (i == 0) {
      known = fn->s_bodystate[0];
      values = fn->s_bodystate[1];
    } else {
      for (CgBlock *p : b->b_pred)
        if (p != b) {
          known = p->b_exitKnown;
          values = p->b_exitValues;
          break;
        }
    }
    for (CgBlock *p : b->b_pred) known &= p->b_exitKnown & ~(p->b_exitValues ^ values);
    b->b_entryKnown = known;
    b->b_entryValues = values & known;
    uint64_t exitKnown, exitValues;
    blockExitState(b, known, values, &exitKnown, &exitValues);
    exitValues &= exitKnown;
    if (exitKnown != b->b_exitKnown || exitValues != (b->b_exitValues & b->b_exitKnown)) {
      b->b_exitKnown = exitKnown;
      b->b_exitValues = exitValues;
      changed = true;
    }
    prevKnown = b->b_exitKnown;
    prevValues = b->b_exitValues;
  }
  return changed;
}

void funcBankFixpoint(CgSymbol *fn, uint32_t depth) {
  CgFuncRec *rec = fn != nullptr ? fn->s_funcrec : nullptr;
  if (rec == nullptr || vec_size(rec->f_blocks) == 0) return;
  uint32_t n = vec_size(rec->f_blocks);
  for (uint32_t i = 0; i < n; ++i) {
    CgBlock *b = blockAt(rec, i);
    b->b_exitKnown = fn->s_bodystate[0];
    b->b_exitValues = fn->s_bodystate[1];
  }
  for (uint32_t passes = 0, round = 0;; ++round) {
    bool changed = blockSettleStates(fn);
    if (changed) trackedState.changed = 1;
    if (!changed && round != 0) break;
    if (passes == FIXPOINT_PASSES_MAX) break;
    funcDryEmit(fn, depth);
    ++passes;
  }
  uint64_t unchanged = fn->s_entrystate[0] & fn->s_bodystate[0];
  unchanged &= ~(fn->s_entrystate[1] ^ fn->s_bodystate[1]);
  if (unchanged != 0)
    for (uint32_t i = 0; i < n; ++i) unchanged &= blockAt(rec, i)->b_keep;
  CgBlock *last = blockAt(rec, n - 1);
  fn->s_unchanged = unchanged;
  fn->s_exitstate[0] = last->b_exitKnown;
  fn->s_exitstate[1] = last->b_exitValues;
  if (!(cg_opts.globalOptLevel > 1 || (cg_run.data_stack_model & STACK_REENTRANT) ||
        (fn->s_track & TR_REENTRANT))) {
    fn->s_unchanged = 0;
    fn->s_exitstate[0] = fn->s_exitstate[1] = 0;
  }
}
