// hwimage: hexweave's memory image and the store rule every byte goes
// through.
//
// The image is a list of 64-address blocks sorted by start address; each
// address holds a data byte and a tag naming the byte's source (an input
// file, a fill, a serial code, ...), with bit 0x80 for forced data.
#ifndef HEXWEAVE_HWIMAGE_H
#define HEXWEAVE_HWIMAGE_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum : uint8_t {
  HW_TAG_UNUSED = 0,
  HW_TAG_FILL = 1,
  HW_TAG_SERIAL = 2,
  HW_TAG_STRING = 3,
  HW_TAG_RESERVED = 4,
  HW_TAG_CHECKSUM = 5,
  HW_TAG_TRAILING = 6,
  HW_TAG_REPLACED = 7,
  HW_TAG_DELETED = 8,
  HW_TAG_INPUT = 9,  // input file n (from 1) has tag 8 + n
  HW_TAG_FORCED = 0x80,
  HW_TAG_SOURCE = 0x7F,
};

enum : uint32_t {
  HW_BLOCK_SIZE = 64,
  HW_MAX_INPUTS = 5,
};

struct HwBlock {
  uint32_t start = 0;
  std::array<uint8_t, HW_BLOCK_SIZE> data{};
  std::array<uint8_t, HW_BLOCK_SIZE> tag{};
};

// An AND mask of -MASK over an address range.
struct HwMask {
  uint64_t start = 0;
  uint64_t end = 0;
  std::vector<uint8_t> bytes;
};

struct HwImage {
  std::map<uint32_t, HwBlock> blocks;  // by start address
  HwBlock *last = nullptr;             // the block found last
  std::vector<HwMask> masks;
  std::vector<std::string> inputNames;  // the input arguments as typed
  int64_t sizeCount = 0;                // bytes stored (-SIZE)
};

extern HwImage hw_image;

// A byte is used when its source is neither "unused" nor "deleted".
inline bool hw_used(uint8_t tag) {
  uint8_t s = tag & HW_TAG_SOURCE;
  return s != HW_TAG_UNUSED && s != HW_TAG_DELETED;
}

// The source text of a tag ("Unused memory", ..., an input argument), and
// its letter in the memory map; null and 0 for a tag without a source.
const char *hw_sourceText(uint8_t tag);
char hw_sourceLetter(uint8_t tag);
// The number of tags with a source text (9 plus the input files).
unsigned hw_sourceCount(void);

// The store rule: masks, then the byte is written when the address holds
// nothing, the new tag is a checksum result or a find result, or the new
// byte is forced; a conflicting unforced byte is fatal 944.
void hw_store(uint32_t address, uint8_t value, uint8_t tag);

// The block holding an address, or null.
const HwBlock *hw_findBlock(uint32_t address);
// The tag and data at an address (0 and 0 where no block holds it).
uint8_t hw_tagAt(uint32_t address);
uint8_t hw_dataAt(uint32_t address);

#endif
