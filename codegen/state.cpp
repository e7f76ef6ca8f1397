// state: the machine-state tracker.  A few machine bits (on KOR18 the
// bank select register) whose values the code writer may know; every
// operation marks the tracker as used, so that the pass and the function
// output know whether to propagate and report the states.
#include "cg_state.h"

#include "ptrset.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_node.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "interrupts.h"

CgState trackedState;

namespace {

// The functions a call node may invoke: the callee of a direct call, or
// every target of the pointer of a call through a pointer.
std::vector<CgSymbol *> calledFunctions(CgNode *call) {
  std::vector<CgSymbol *> result;
  CgNode *f = call->t_left;
  if (f == nullptr) return result;
  if (f->t_op == ID) {
    result.push_back(f->t_sym);
    return result;
  }
  DB_ASSERT(f->t_op == STAR);
  return pointTargetSymbols(f->t_left != nullptr ? f->t_left->t_point : nullptr);
}

bool isCall(const CgNode *n) { return n != nullptr && (n->t_op == CALL || n->t_op == CALLZAP); }

}  // namespace

void state_setKnown(uint64_t mask, uint64_t values) {
  trackedState.used = 1;
  trackedState.referenced |= mask;
  trackedState.known |= mask;
  trackedState.modified |= mask;
  trackedState.values = (trackedState.values & ~mask) | (values & mask);
}

void state_forget(uint64_t mask) {
  trackedState.used = 1;
  trackedState.referenced |= mask;
  trackedState.modified |= mask;
  trackedState.known &= ~mask;
}

void state_setFuncEntry(CgSymbol *fn, uint64_t mask, uint64_t values) {
  trackedState.used = 1;
  trackedState.referenced |= mask;
  fn->s_entrystate[0] = mask;
  fn->s_entrystate[1] = values;
}

CgStatePair state_meet(uint64_t known1, uint64_t values1, uint64_t known2, uint64_t values2) {
  return {known1 & known2 & ~(values1 ^ values2), values1};
}

bool state_isKnown(uint64_t mask) {
  trackedState.used = 1;
  trackedState.referenced |= mask;
  return (trackedState.known & mask) == mask;
}

uint64_t state_knownSet(uint64_t mask) {
  trackedState.used = 1;
  return trackedState.known & trackedState.values & mask;
}

void state_noteCallEntry(CgNode *call) {
  if (!cg_run.codeOutputOff || !trackedState.used || !isCall(call) || cg_pass.phase < PHASE_ALLOC)
    return;
  bool forgetAll = cg_run.optLevel < 2 && !(cg_run.data_stack_model & STACK_REENTRANT);
  std::vector<CgSymbol *> callees = calledFunctions(call);
  for (CgSymbol *fn : callees) {
    uint64_t known = trackedState.known, values = trackedState.values;
    if (fn == nullptr) continue;
    if (forgetAll && !(fn->s_track & TR_REENTRANT)) known = values = 0;
    if (!fn->s_entryseen) {
      fn->s_entryseen = 1;
      fn->s_entrystate[0] = known;
      fn->s_entrystate[1] = values;
    } else {
      fn->s_entrystate[0] &= known & ~(values ^ fn->s_entrystate[1]);
    }
  }
}

void state_applyCallExit(CgNode *call) {
  if (!trackedState.used || !isCall(call)) return;
  CgNode *f = call->t_left;
  if (f == nullptr) return;
  CgState &st = trackedState;
  if (f->t_op == ID) {
    CgSymbol *fn = f->t_sym != nullptr ? funcInstanceForLevel(f->t_sym, cg_pass.curLevel) : nullptr;
    if (fn == nullptr) return;
    uint64_t k = st.known, p = fn->s_unchanged, s = fn->s_exitstate[0], v = fn->s_exitstate[1];
    st.modified |= ~p;
    uint64_t setBits = s & ~(k & p);
    st.values = (st.values & ~setBits) | (v & setBits);
    st.known = (k & p) | s;
    return;
  }
  std::vector<CgSymbol *> targets = calledFunctions(call);
  if (targets.empty()) return;
  uint64_t v0 = targets[0]->s_exitstate[1];
  uint64_t s = targets[0]->s_exitstate[0];
  uint64_t k = st.known;
  for (CgSymbol *t : targets) {
    k &= t->s_unchanged;
    st.modified |= ~t->s_unchanged;
    s &= t->s_exitstate[0] & ~(t->s_exitstate[1] ^ v0);
  }
  uint64_t setBits = s & ~k;
  st.values = (st.values & ~setBits) | (v0 & setBits);
  st.known = k | s;
}
