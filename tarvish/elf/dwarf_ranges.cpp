// dwarf_ranges: .debug_ranges.
#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_names.h"
#include "zvdebug.h"

// Appends range lists to a global buffer and returns the offset at which each one starts.
// Initialisation sets the address size that fixes the width of the values in a list.
DwarfRangesState dwarf_ranges;

namespace {

constexpr uint64_t RANGES_INITIAL_SIZE = 64;
constexpr uint32_t RANGES_THRESHOLD = 20;

DwarfSection *sec() { return &dwarf_ranges.section; }

void put_address(uint64_t value) {
  dwarf_section_put_value(sec(), value, dwarf_ranges.addressSize);
}

}  // namespace

void dwarf_ranges_init(unsigned addressSize) {
  dwarf_ranges = DwarfRangesState{};
  dwarf_section_init(sec(), RANGES_INITIAL_SIZE, RANGES_THRESHOLD);
  dwarf_ranges.addressSize = addressSize;
}

std::vector<uint8_t> dwarf_ranges_finalize() { return dwarf_section_take(sec()); }

uint64_t dwarf_ranges_add_list(const std::vector<DwarfRange> *ranges) {
  DB_ASSERT(ranges != nullptr);
  uint64_t offset = dwarf_unscale(dwarf_section_used_size(sec()));
  // Base-address selection: the largest address, then base 0.
  unsigned bits = 8 * dwarf_ranges.addressSize;
  // Eight bytes are handled apart because a shift by 64 is undefined. Base 0 makes the addresses
  // that follow absolute.
  put_address(bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1);
  put_address(0);
  if (ranges) {
    for (const DwarfRange &r : *ranges) {
      put_address(r.first);
      // The written end is exclusive: 0x10 to 0x1F is put as 0x10 and 0x20.
      put_address(r.last + 1);
    }
  }
  put_address(0);
  put_address(0);
  return offset;
}
