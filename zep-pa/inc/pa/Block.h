// How the code of the run is held: blocks of copied bytes (decoded code or
// data), the per-instruction exclusion bits, control-flow edges, the map from
// VMA to block and the per-section block lists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pa/Address.h"
#include "pa/ObjectTables.h"

namespace pa {

// A bit vector with one inline 64-bit word; larger vectors live on the heap.
class BitVector {
 public:
  BitVector() = default;
  BitVector(const BitVector &) = delete;
  BitVector &operator=(const BitVector &) = delete;
  ~BitVector();

  uint32_t size() const { return size_; }
  uint32_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  bool test(uint32_t i) const { return (words()[i / 64] >> (i % 64)) & 1u; }
  void set(uint32_t i) { words()[i / 64] |= uint64_t{1} << (i % 64); }
  // Size 0; the storage stays.
  void clear();
  // Room for n bits: the capacity becomes the smallest power of two not
  // below n; the bits held so far stay, the added ones are clear.
  void grow(uint32_t n);
  void setSize(uint32_t n) { size_ = n; }
  // n bits, all clear.
  void resize(uint32_t n);

 private:
  uint64_t *words() { return heap_ ? heap_ : &inline_; }
  const uint64_t *words() const { return heap_ ? heap_ : &inline_; }

  uint32_t size_ = 0;
  uint32_t capacity_ = 64;
  uint64_t inline_ = 0;
  uint64_t *heap_ = nullptr;
};

class BasicBlock;

struct Edge {
  BasicBlock *from = nullptr;
  BasicBlock *to = nullptr;
  // kindFallThrough: control reaches the target by falling through or entry.
  uint32_t kind = 0;
};
constexpr uint32_t kindFallThrough = 1;

class Block {
 public:
  Block(const uint8_t *bytes, uint32_t count, ObjectTables *owner, const Address &addr,
        uint32_t vma);
  virtual ~Block() = default;
  virtual bool isBasicBlock() const { return false; }

  std::vector<uint8_t> bytes;
  Address addr;
  ObjectTables *owner;
  uint32_t vma;
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

class BasicBlock : public Block {
 public:
  using Block::Block;
  bool isBasicBlock() const override { return true; }

  std::vector<Edge *> preds;
  std::vector<Edge *> succs;
  uint32_t cfgIndex = 0;
  BitVector insnBits;
  bool disabled = false;
};

class DataBlock : public Block {
 public:
  using Block::Block;
};

// The address of the block's first byte; an empty block has none.
const uint8_t *blockData(const Block &block);

// VMA -> block of all laid-out code (blocks owned by their Section).
using VMemMap = std::map<uint32_t, Block *>;
// The block that holds the VMA, or null.
Block *lookupBlock(const VMemMap &map, uint32_t vma);

// The blocks of one code section in ascending VMA order.
struct Section {
  ObjectTables *owner = nullptr;
  std::vector<std::unique_ptr<Block>> blocks;
};

}  // namespace pa

namespace pa {

// The block scanner's state over one section; each call of forwardCodeBlock
// reports the next region through the output fields.
struct ScannerState {
  uint32_t offset = 0;
  const uint8_t *data = nullptr;
  uint32_t size = 0;
  uint32_t file = 0, obj = 0, sec = 0;
  ObjectTables *tables = nullptr;
  // output
  const uint8_t *block = nullptr;  // null when the section is exhausted
  uint32_t length = 0;
  bool isData = false;
  bool ignored = false;
};

// Reports the next region: a code block that ends after its first branch or
// at a function-symbol boundary, a data region, or a region to leave alone.
void forwardCodeBlock(ScannerState &s);

}  // namespace pa
