/*
 * Stores bit sets and the bytes of code blocks, finds the block covering a VMA, and cuts a section
 * into pieces. The cutting is a resumable scan: each forwardCodeBlock call describes one piece in
 * the ScannerState and moves its offset past it, until a null block reports the end. Symbol places
 * decide code against data, function ranges and branches decide where code pieces stop.
 */
#include "pa/Block.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pa/PAException.h"

namespace pa {

BitVector::~BitVector() { std::free(heap_); }

// Keeps the buffer for reuse; stale bits are harmless because resize zeroes the words it exposes.
void BitVector::clear() { size_ = 0; }

void BitVector::grow(uint32_t n) {
  if (n <= capacity_) return;
  // Rounds up to a power of two by smearing the top bit: n = 65 gives 64, then 127, then 128 bits,
  // so 16 bytes.
  uint32_t cap = n - 1;
  cap |= cap >> 1;
  cap |= cap >> 2;
  cap |= cap >> 4;
  cap |= cap >> 8;
  cap |= cap >> 16;
  cap += 1;
  size_t oldWords = capacity_ / 64;
  size_t newWords = cap / 64;
  if (!heap_) {
    auto *heap = static_cast<uint64_t *>(std::malloc(cap / 8));
    if (!heap) throw std::bad_alloc();
    // The first move to the heap must carry over the bits held inline.
    heap[0] = inline_;
    std::memset(heap + 1, 0, (newWords - 1) * sizeof(uint64_t));
    heap_ = heap;
  } else {
    auto *heap = static_cast<uint64_t *>(std::realloc(heap_, cap / 8));
    if (!heap) throw std::bad_alloc();
    // realloc leaves the added tail uninitialised, so only the words past the old capacity are
    // cleared.
    std::memset(heap + oldWords, 0, (newWords - oldWords) * sizeof(uint64_t));
    heap_ = heap;
  }
  capacity_ = cap;
}

// Old bits are not preserved, even when shrinking.
void BitVector::resize(uint32_t n) {
  if (n > capacity_) grow(n);
  // Every bit up to the new size starts clear.
  uint64_t *w = words();
  std::memset(w, 0, ((n + 63) / 64) * sizeof(uint64_t));
  size_ = n;
}

Block::Block(const uint8_t *data, uint32_t count, ObjectTables *owner_, const Address &addr_,
             uint32_t vma_)
    : addr(addr_), owner(owner_), vma(vma_) {
  if (!data) PA_THROW("nullptr passed to Block ctor");
  bytes.assign(data, data + count);
}

const uint8_t *blockData(const Block &block) {
  if (block.bytes.empty()) throw std::out_of_range("block idx too large");
  return block.bytes.data();
}

Block *lookupBlock(const VMemMap &map, uint32_t vma) {
  // The last block starting at or before the VMA is the sole candidate; the size test then rejects
  // addresses in a gap behind it.
  auto it = map.upper_bound(vma);
  if (it == map.begin()) return nullptr;
  --it;
  Block *b = it->second;
  if (vma - it->first >= b->size()) return nullptr;
  return b;
}

}  // namespace pa

#include <iostream>

#include "pa/Arch.h"
#include "pa/CommandLine.h"

namespace pa {

namespace {

// The data-region flag in force at an address: that of the symbol there, else
// of the last one before it, else of the first one.
uint8_t dataFlagAt(const ObjectTables &t, const Address &a) {
  if (t.symbolsByPlace.empty()) return 0;
  // The table spans the whole run, so the symbol before may belong to an earlier section.
  auto it = t.symbolsByPlace.upper_bound(a);
  if (it == t.symbolsByPlace.begin()) return it->second->dataRegion;
  return std::prev(it)->second->dataRegion;
}

}  // namespace

void forwardCodeBlock(ScannerState &s) {
  if (s.offset >= s.size) {
    s.block = nullptr;
    s.length = 0;
    return;
  }
  s.block = s.data + s.offset;
  s.ignored = false;
  const ObjectTables &t = *s.tables;
  Address cur{s.file, s.obj, s.sec, s.offset};
  Address sectionEnd{s.file, s.obj, s.sec, s.size};
  uint8_t flag = dataFlagAt(t, cur);
  if (!arch->isCodeRegion(flag)) {
    s.isData = true;
    uint32_t end = s.size;
    for (auto it = t.symbolsByPlace.upper_bound(cur); it != t.symbolsByPlace.end(); ++it) {
      // Symbols repeating the flag do not end the data; a change outside this section leaves the
      // end at the section's size.
      if (it->second->dataRegion == flag) continue;
      const Address &k = it->first;
      if (k.file == s.file && k.obj == s.obj && k.sec == s.sec && k.off < s.size) end = k.off;
      break;
    }
    s.length = end - s.offset;
    s.offset = end;
    return;
  }
  s.isData = false;
  Address regionEnd = sectionEnd;
  Symbol *owner = nullptr;
  auto after = t.functionsByPlace.upper_bound(cur);
  bool inside = false;
  if (after != t.functionsByPlace.begin()) {
    auto at = std::prev(after);
    Address symEnd = at->first.plus(at->second->size);
    // The range is half-open, so a function of size 0 covers nothing and the region runs to the
    // next function or the section end.
    if (at->first <= cur && cur < symEnd) {
      inside = true;
      regionEnd = symEnd;
      owner = at->second;
      if (owner->size != 0) s.ignored = owner->ignored != 0;
    }
  }
  if (!inside && after != t.functionsByPlace.end() && after->first < sectionEnd)
    regionEnd = after->first;
  if (sectionEnd < regionEnd) {
    s.ignored = true;
    // The size reaches past the section, so it must not be adjusted for removed bytes.
    if (owner) owner->sizeFixup = 0;
    if (verboseOutput)
      std::cout << "Block (and remaining section contents) @ " << cur.str() << "in func "
                << (owner ? owner->name : "(none)") << " ending at " << regionEnd.str()
                << " ignored as it extends past section: " << sectionEnd.str() << std::endl;
    s.length = s.size - s.offset;
    s.offset = s.size;
    return;
  }
  uint32_t pos = s.offset;
  while (Address{s.file, s.obj, s.sec, pos} < regionEnd) {
    if (!arch->isCodeRegion(dataFlagAt(t, {s.file, s.obj, s.sec, pos}))) break;
    if (s.size - pos < 2) PA_THROW("Instruction extends beyond end of region");
    uint32_t size = arch->instructionSize(s.data + pos);
    if (size > s.size - pos) PA_THROW("Instruction extends beyond end of region");
    ZEPInstruction insn = arch->decode(s.data + pos, nullptr);
    uint32_t end = pos + size;
    // A branch closes its block and belongs to it: with 2-byte instructions from offset 0 and a
    // branch at 4, the length is 6 and the next call starts at 6.
    if (insn.isBranch()) {
      s.length = end - s.offset;
      s.offset = end;
      return;
    }
    pos = end;
  }
  s.length = pos - s.offset;
  s.offset = pos;
}

}  // namespace pa
