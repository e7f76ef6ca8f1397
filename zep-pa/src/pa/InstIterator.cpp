/*
 * Walks the instructions of a byte buffer and checks that a run of them lies inside one basic
 * block. Each step updates the skip state for the new position; decoding happens on demand with
 * that state and is cached until the next step. InstSequence reaches its start with such an
 * iterator, and OfsLenWOPartialITBlocks relies on the state saved there.
 */
#include "pa/InstIterator.h"

#include "pa/Arch.h"
#include "pa/PAException.h"

namespace pa {

InstIterator::InstIterator(const uint8_t *begin, const uint8_t *end_)
    : cur(begin), end(end_ ? end_ : begin) {
  UpdateInstructionBlockState();
}

// A position with less than a whole word left counts as past the end: no
// instruction may be read there.
void InstIterator::UpdateInstructionBlockState() {
  if (cur == end) return;
  if (cur > end || end - cur < 2) PA_THROW("Iterator address past the end of buffer");
  arch->updateSkipState(cur, &state);
}

const ZEPInstruction &InstIterator::operator*() {
  if (!decoded) decoded = arch->decode(cur, &state);
  return *decoded;
}

InstIterator &InstIterator::operator++() {
  decoded.reset();
  if (cur < end) cur += arch->instructionSize(cur);
  UpdateInstructionBlockState();
  return *this;
}

InstSequence::InstSequence(uint32_t vma_, uint32_t count_, const VMemMap &map)
    : vma(vma_), count(count_) {
  if (count == 0 || map.empty()) PA_THROW("Empty sequence and/or VMemMap");
  // upper_bound gives the first block after vma, so the candidate is the one before it: with
  // blocks at 0x100 and 0x200, vma 0x1F0 leads to 0x100.
  auto it = map.upper_bound(vma);
  if (it == map.begin()) PA_THROW("VMA not found in VMemMap");
  --it;
  Block *b = it->second;
  if (vma < b->vma || vma - b->vma >= b->size()) PA_THROW("VMA not found in VMemMap");
  if (!b->isBasicBlock()) PA_THROW("The found Block is not a BasicBlock");
  block = static_cast<BasicBlock *>(b);
  const uint8_t *data = b->bytes.data();
  InstIterator iter(data, data + b->size());
  uint32_t at = b->vma;
  // The walk starts at the block's start so that the skip state is built up on the way. With a
  // 4-byte instruction at 0x100, vma 0x102 ends at 0x104 and is refused.
  while (at < vma) {
    if (iter.atEnd()) PA_THROW("VMA doesn't match an instruction address");
    at += arch->instructionSize(iter.cur);
    ++iter;
  }
  if (at != vma) PA_THROW("VMA doesn't match an instruction address");
  first = iter;
  for (uint32_t i = 0; i < count; ++i) {
    if (iter.atEnd()) PA_THROW("Insn sequence isn't confined to the BasicBlock");
    ++iter;
  }
  last = iter;
}

// Returns the index of the first instruction to keep and how many to keep, leaving out skip blocks
// cut by either edge. If 1 of 6 instructions is still covered by an earlier skip, and a block of
// length 3 opens at the fifth, passed ends at 2 and the result is {1, 3}.
std::pair<uint32_t, uint32_t> OfsLenWOPartialITBlocks(const InstSequence &seq) {
  InstIterator it = seq.first;
  uint32_t lead = 0;
  while (!(it == seq.last) && arch->inSkipShadow(it.state)) {
    ++lead;
    ++it;
  }
  uint32_t open = 0, passed = 0;
  for (; !(it == seq.last); ++it) {
    bool skip = arch->isSkip(it.word());
    if (open == 0) {
      if (skip) {
        open = arch->skipBlockLength(it.word());
        passed = 1;
      }
      continue;
    }
    if (skip) {
      if (!arch->allowsNestedSkipBlocks()) PA_THROW("Overlapping IT blocks found inside sequence");
      open = (open - passed) + arch->skipBlockLength(it.word());
    }
    if (++passed == open) open = 0;
  }
  return {lead, seq.count - lead - (open ? passed : 0)};
}

}  // namespace pa
