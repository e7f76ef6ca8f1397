// Forward walks over instructions, keeping the skip state up to date, and
// runs of instructions named by VMA and count.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "pa/Block.h"
#include "pa/arch/zep/ZEPInstruction.h"

namespace pa {

class InstIterator {
 public:
  // A null end means begin.
  InstIterator(const uint8_t *begin, const uint8_t *end);

  const ZEPInstruction &operator*();
  const ZEPInstruction *operator->() { return &**this; }
  InstIterator &operator++();
  bool operator==(const InstIterator &o) const { return cur == o.cur; }
  bool atEnd() const { return cur >= end; }
  uint16_t word() const { return readWord(cur); }

  const uint8_t *cur;
  const uint8_t *end;
  std::optional<ZEPInstruction> decoded;
  uint8_t state = 0;

 private:
  void UpdateInstructionBlockState();
};

struct InstSequence {
  // The run of count instructions from vma, which must lie inside one
  // BasicBlock of the map.
  InstSequence(uint32_t vma, uint32_t count, const VMemMap &map);

  uint32_t vma;
  uint32_t count;
  BasicBlock *block = nullptr;
  InstIterator first{nullptr, nullptr};
  InstIterator last{nullptr, nullptr};
};

// (offset, length) in instructions: the run without a head inside a skip
// shadow and without a tail skip whose shadowed instruction lies outside it.
std::pair<uint32_t, uint32_t> OfsLenWOPartialITBlocks(const InstSequence &seq);

}  // namespace pa
