// The repeat finder: turns every eligible run of instructions into one text
// of instruction ids, finds repeated substrings with suffix and LCP arrays,
// and keeps the profitable, non-overlapping candidates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pa/Block.h"

namespace pa {

struct OutlineInfo {
  uint32_t type = 0;
  uint32_t callCost = 0;
  uint32_t frameCost = 0;
};

// Prices a candidate and may shorten it (start offset, shorter length) or
// drop occurrences (VMA set to 0xFFFFFFFF, numOccs lowered).  0 is success.
using GetOutlineInfoCB = std::function<int(OutlineInfo &info, uint32_t &seqLen, uint32_t *vmas,
                                           uint32_t &numOccs, uint32_t &startOffset)>;
// Turns a chosen candidate into edits.  0 is success.
using ProcessRepeatedSequenceCB =
    std::function<int(uint32_t type, uint32_t seqLen, const uint32_t *vmas, uint32_t count)>;

struct OutlinerStats {
  uint32_t insns = 0;       // instructions of all runs offered
  uint32_t considered = 0;  // instructions of the runs added to the text
  uint32_t unique = 0;      // distinct instruction kinds
  uint32_t seqs = 0;        // candidates outlined
  uint32_t occs = 0;        // occurrences replaced
  uint32_t gain = 0;        // bytes saved, as estimated
  uint32_t totalBytes = 0;  // bytes of all runs offered
  double elapsedSeconds = 0;
};

class CodeOutliner {
 public:
  explicit CodeOutliner(uint32_t minSeqLen);
  ~CodeOutliner();
  CodeOutliner(const CodeOutliner &) = delete;
  CodeOutliner &operator=(const CodeOutliner &) = delete;

  // One run [begin, end) of the block, its first instruction at vma; its
  // relocations are looked up in the tables.
  void addInsnSequence(const BasicBlock &block, const ObjectTables &tables, const uint8_t *begin,
                       const uint8_t *end, uint32_t vma);
  // Runs the search once.
  void findRepeatedSequences(const GetOutlineInfoCB &getOutlineInfoCB,
                             const ProcessRepeatedSequenceCB &processRepeatedSequenceCB);
  const OutlinerStats &stats() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa
