// Stand-ins for the services of the whole-program pass and of the data,
// switch, optimiser and points-to modules that the code selector calls:
// the machine-state tracker (as its interface describes it), the position
// directives, the floating-constant table and switch generation.
#include <vector>

#include "cg_data.h"
#include "cg_node.h"
#include "cg_state.h"
#include "cg_switch.h"
#include "standins.h"

CgState trackedState;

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

bool state_isKnown(uint64_t mask) {
  trackedState.used = 1;
  trackedState.referenced |= mask;
  return (trackedState.known & mask) == mask;
}

uint64_t state_knownSet(uint64_t mask) {
  trackedState.used = 1;
  return trackedState.known & trackedState.values & mask;
}

CgStatePair state_meet(uint64_t known1, uint64_t values1, uint64_t known2, uint64_t values2) {
  return {known1 & known2 & ~(values1 ^ values2), values1};
}

void state_noteCallEntry(CgNode *call) {
  (void)call;
  ++standin_log.callEntries;
}

void state_applyCallExit(CgNode *call) {
  (void)call;
  ++standin_log.callExits;
}

void outFileLine(uint32_t line, const char *file, bool force) {
  (void)file;
  (void)force;
  standin_log.positions.push_back(line);
}

uint32_t fconstIndex(CgNode *node) {
  static std::vector<double> table;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == node->t_fval) return static_cast<uint32_t>(i + 1);
  table.push_back(node->t_fval);
  return static_cast<uint32_t>(table.size());
}
