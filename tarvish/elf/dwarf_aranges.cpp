// dwarf_aranges: .debug_aranges.
#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_names.h"
#include "zvdebug.h"

// Builds the .debug_aranges bytes in one shared section buffer. Starting a unit reserves its
// length field and writes the header, each range then appends a 4-byte start and a 4-byte size,
// and finishing writes the closing zero pair and patches the length. Init has to come first and
// finalize after the last unit is finished. As the buffer is shared, one unit must be finished
// before the next is started.
DwarfArangesState dwarf_aranges;

namespace {

constexpr uint64_t ARANGES_INITIAL_SIZE = 512;
constexpr uint32_t ARANGES_THRESHOLD = 128;
// The entries' address size, whatever the output's.
constexpr unsigned ARANGES_ADDRESS_SIZE = 4;
// The tuples start at a multiple of twice the address size.
constexpr uint64_t ARANGES_ALIGN = 2 * ARANGES_ADDRESS_SIZE;

DwarfSection *sec() { return &dwarf_aranges.section; }

}  // namespace

void dwarf_aranges_init() {
  dwarf_aranges = DwarfArangesState{};
  dwarf_section_init(sec(), ARANGES_INITIAL_SIZE, ARANGES_THRESHOLD);
}

std::vector<uint8_t> dwarf_aranges_finalize() { return dwarf_section_take(sec()); }

std::unique_ptr<DwarfArangesUnit> dwarf_aranges_start_unit(uint64_t infoOffset) {
  auto unit = std::make_unique<DwarfArangesUnit>();
  unit->unitStart = dwarf_section_used_size(sec());
  dwarf_section_reserve(sec(), 4);  // unit_length
  dwarf_section_put_u16(sec(), static_cast<uint16_t>(dwarf_version()));
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(infoOffset));
  dwarf_section_put_u8(sec(), ARANGES_ADDRESS_SIZE);
  dwarf_section_put_u8(sec(), 0);  // segment size
  // Zeros up to the next multiple of 8 (a whole 8 when already there).
  uint64_t offset = dwarf_unscale(dwarf_section_used_size(sec()));
  // The header takes 12 bytes, so a unit at offset 0 gets 4 zeros and its tuples start at 16.
  uint64_t pad = ARANGES_ALIGN - offset % ARANGES_ALIGN;
  for (uint64_t i = 0; i < pad; ++i) dwarf_section_put_u8(sec(), 0);
  return unit;
}

void dwarf_aranges_add_range(uint64_t start_addr, uint64_t end_addr) {
  // An empty range at address 0 would be written as the zero pair that ends a unit.
  DB_ASSERT(end_addr > start_addr);
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(start_addr));
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(end_addr - start_addr));
}

void dwarf_aranges_finish_unit(std::unique_ptr<DwarfArangesUnit> unit) {
  dwarf_section_put_u32(sec(), 0);
  dwarf_section_put_u32(sec(), 0);
  // The length leaves out its own 4 bytes: with one range the unit is 12 + 4 + 8 + 8 = 32 bytes
  // and stores 28.
  uint64_t length = dwarf_unscale(dwarf_section_used_size(sec()) - unit->unitStart) - 4;
  dwarf_section_patch_value(sec(), unit->unitStart, length, 4);
}
