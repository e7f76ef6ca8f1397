// cg_state: the machine-state tracker of the whole-program pass, as the
// code writer uses it: a few machine bits (on KOR18 the bank select
// register, mask 63) whose values may be known while code is written, with
// the meet of two states at joins of control flow and the hand-over of the
// state across calls.
#ifndef CG_STATE_H
#define CG_STATE_H

#include <cstdint>

struct CgNode;
struct CgSymbol;

struct CgState {
  uint64_t known;       // bits whose value is known
  uint64_t values;      // their values
  uint64_t referenced;  // bits tested or set since last cleared
  uint64_t modified;    // bits the current function may change
  uint8_t used;         // the tracker is in use
  uint8_t changed;      // an entry or exit state changed
};
extern CgState trackedState;

struct CgStatePair {
  uint64_t known, values;
};

void state_setKnown(uint64_t mask, uint64_t values);
void state_forget(uint64_t mask);
bool state_isKnown(uint64_t mask);
uint64_t state_knownSet(uint64_t mask);
// A function's entry state set by the back end (interrupt functions).
void state_setFuncEntry(CgSymbol *fn, uint64_t mask, uint64_t values);
CgStatePair state_meet(uint64_t known1, uint64_t values1, uint64_t known2, uint64_t values2);
// Before and after the first template of a call node.
void state_noteCallEntry(CgNode *call);
void state_applyCallExit(CgNode *call);

#endif
