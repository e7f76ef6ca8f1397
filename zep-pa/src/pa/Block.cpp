#include "pa/Block.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pa/PAException.h"

namespace pa {

BitVector::~BitVector() { std::free(heap_); }

void BitVector::clear() { size_ = 0; }

void BitVector::grow(uint32_t n) {
  if (n <= capacity_) return;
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
    heap[0] = inline_;
    std::memset(heap + 1, 0, (newWords - 1) * sizeof(uint64_t));
    heap_ = heap;
  } else {
    auto *heap = static_cast<uint64_t *>(std::realloc(heap_, cap / 8));
    if (!heap) throw std::bad_alloc();
    std::memset(heap + oldWords, 0, (newWords - oldWords) * sizeof(uint64_t));
    heap_ = heap;
  }
  capacity_ = cap;
}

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
  auto it = map.upper_bound(vma);
  if (it == map.begin()) return nullptr;
  --it;
  Block *b = it->second;
  if (vma - it->first >= b->size()) return nullptr;
  return b;
}

}  // namespace pa
