// The ZEP answers to the repeat finder: pricing and trimming a candidate,
// and turning a chosen one into edits.
#pragma once

#include <set>

#include "pa/CodeOutliner.h"
#include "pa/Function.h"
#include "pa/OutlineEdits.h"

namespace pa {

// What the callbacks see of the run.
struct ProgramContext {
  ObjectTables *tables = nullptr;
  VMemMap *map = nullptr;
  FunctionMap *functions = nullptr;
};

int getOutlineInfoCB(const ProgramContext &context, const VMemMap &map, OutlineInfo &info,
                     uint32_t &seqLen, uint32_t *vmas, uint32_t &numOccs, uint32_t &startOffset);

int processRepeatedSequenceCB(const VMemMap &map, const ObjectTables &tables,
                              std::set<Relocation *> &consumed, OutlineEdits &edits,
                              const ProgramContext &context, uint32_t type, uint32_t seqLen,
                              const uint32_t *vmas, uint32_t count);

}  // namespace pa
