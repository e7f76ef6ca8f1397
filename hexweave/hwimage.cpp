// hwimage: hexweave's memory image and the store rule.
#include "hwimage.h"

#include "alert.h"
#include "msgids.h"

HwImage hw_image;

namespace {

const char *const kSourceTexts[HW_TAG_INPUT] = {
    "Unused memory",         "Filled ROM",
    "Stored serial code",    "Stored ASCII string",
    "Reserved for checksum", "Stored checksum result",
    "Trailing code",         "Find & replace opcode",
    "Find & delete opcode",
};
// One letter per tag, in tag order: '-' for 0, '1' for the first input (9), up to '5' for 13.
const char kLetters[] = "-FSARCT&X12345";

HwBlock &block_for(uint32_t address) {
  HwImage &im = hw_image;
  uint32_t start = address - address % HW_BLOCK_SIZE;
  if (im.last && im.last->start == start) return *im.last;
  auto it = im.blocks.find(start);
  if (it == im.blocks.end()) {
    it = im.blocks.emplace(start, HwBlock{}).first;
    it->second.start = start;
  }
  // The pointer stays valid while blocks are added, because std::map does not move its elements;
  // erasing a block would need it cleared.
  im.last = &it->second;
  return it->second;
}

}  // namespace

const char *hw_sourceText(uint8_t tag) {
  unsigned s = tag & HW_TAG_SOURCE;
  if (s < HW_TAG_INPUT) return kSourceTexts[s];
  unsigned n = s - HW_TAG_INPUT;
  return n < hw_image.inputNames.size() ? hw_image.inputNames[n].c_str() : nullptr;
}

char hw_sourceLetter(uint8_t tag) {
  unsigned s = tag & HW_TAG_SOURCE;
  return s < sizeof kLetters - 1 && hw_sourceText(tag) ? kLetters[s] : '?';
}

unsigned hw_sourceCount(void) {
  return HW_TAG_INPUT + static_cast<unsigned>(hw_image.inputNames.size());
}

// Unlike block_for it creates nothing, so reading an address leaves the set of blocks unchanged.
const HwBlock *hw_findBlock(uint32_t address) {
  HwImage &im = hw_image;
  uint32_t start = address - address % HW_BLOCK_SIZE;
  if (im.last && im.last->start == start) return im.last;
  auto it = im.blocks.find(start);
  if (it == im.blocks.end()) return nullptr;
  im.last = &it->second;
  return &it->second;
}

uint8_t hw_tagAt(uint32_t address) {
  const HwBlock *b = hw_findBlock(address);
  return b ? b->tag[address % HW_BLOCK_SIZE] : 0;
}

uint8_t hw_dataAt(uint32_t address) {
  const HwBlock *b = hw_findBlock(address);
  return b ? b->data[address % HW_BLOCK_SIZE] : 0;
}

void hw_store(uint32_t address, uint8_t value, uint8_t tag) {
  HwImage &im = hw_image;
  // Each mask that covers the address applies in turn, its bytes indexed by the absolute address.
  // The conflict tests below therefore compare masked values.
  for (const HwMask &m : im.masks)
    if (address >= m.start && address <= m.end) value &= m.bytes[address % m.bytes.size()];
  HwBlock &b = block_for(address);
  unsigned i = address % HW_BLOCK_SIZE;
  uint8_t old = b.tag[i];
  uint8_t source = tag & HW_TAG_SOURCE;
  bool forced = tag & HW_TAG_FORCED;
  if ((tag & HW_TAG_SOURCE) == HW_TAG_DELETED)
    --im.sizeCount;
  else
    ++im.sizeCount;
  // An occupied address is overwritten only by checksum results, find results and forced bytes. So
  // among the other unforced sources the first to store wins, and the order of the editing steps
  // decides which that is.
  if (old == HW_TAG_UNUSED || source == HW_TAG_CHECKSUM || source == HW_TAG_REPLACED ||
      source == HW_TAG_DELETED || forced) {
    if (forced && (old & HW_TAG_FORCED) && b.data[i] != value)
      alert_msg(msg::forced_data_conflict_at_address_h, address, hw_sourceText(old),
                hw_sourceText(tag));
    b.data[i] = value;
    b.tag[i] = tag;
    return;
  }
  // The old byte stays. Fills, equal values and addresses held by a forced byte pass without a
  // message.
  if (source != HW_TAG_FILL && !(old & HW_TAG_FORCED) && b.data[i] != value)
    alert_msg(msg::data_conflict_at_address_h_between, address, hw_sourceText(old),
              hw_sourceText(tag));
}
