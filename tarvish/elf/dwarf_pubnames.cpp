// dwarf_pubnames: .debug_pubnames.
#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_names.h"

// Writes the table of public names, one block per unit, into a global buffer. The block's header
// is put when the first name arrives, and finishing the unit ends the list and patches the sizes.
// Names go to the end of the shared buffer, so one unit must be finished before names of the next
// are added.
DwarfPubnamesState dwarf_pubnames;

namespace {

constexpr uint64_t PUBNAMES_INITIAL_SIZE = 1024;
constexpr uint32_t PUBNAMES_THRESHOLD = 128;
// Offset of the unit-size field from the unit's start, in section units.
constexpr uint64_t PUBNAMES_SIZE_FIELD = 10;

DwarfSection *sec() { return &dwarf_pubnames.section; }

void dwarf_pubnames_create_unit_header(DwarfPubnamesUnit *unit) {
  unit->unitStart = dwarf_section_used_size(sec());
  dwarf_section_reserve(sec(), 4);  // unit_length
  dwarf_section_put_u16(sec(), static_cast<uint16_t>(dwarf_version()));
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(unit->infoOffset));
  // This field starts at 4 + 2 + 4 = 10, which PUBNAMES_SIZE_FIELD must match.
  dwarf_section_reserve(sec(), 4);  // debug_info_length
  unit->headerWritten = true;
}

}  // namespace

void dwarf_pubnames_init() {
  dwarf_pubnames = DwarfPubnamesState{};
  dwarf_section_init(sec(), PUBNAMES_INITIAL_SIZE, PUBNAMES_THRESHOLD);
}

std::vector<uint8_t> dwarf_pubnames_finalize() { return dwarf_section_take(sec()); }

std::unique_ptr<DwarfPubnamesUnit> dwarf_pubnames_start_unit(uint64_t infoOffset) {
  auto unit = std::make_unique<DwarfPubnamesUnit>();
  unit->infoOffset = infoOffset;
  return unit;
}

void dwarf_pubnames_add_name(DwarfPubnamesUnit *unit, uint64_t entryOffset, const char *name) {
  if (!unit->headerWritten) dwarf_pubnames_create_unit_header(unit);
  dwarf_section_put_u32(sec(), static_cast<uint32_t>(entryOffset));
  dwarf_section_put_string(sec(), name);
}

void dwarf_pubnames_finish_unit(std::unique_ptr<DwarfPubnamesUnit> unit, uint64_t unitSize) {
  if (!unit->headerWritten) return;
  dwarf_section_patch_value(sec(), unit->unitStart + dwarf_scale_offset(PUBNAMES_SIZE_FIELD),
                            unitSize, 4);
  // The zero offset ends the list and must come before the length is taken, which counts it. One
  // name of two letters gives 14 + 7 + 4 = 25 bytes and a length of 21.
  dwarf_section_put_u32(sec(), 0);
  uint64_t length = dwarf_unscale(dwarf_section_used_size(sec()) - unit->unitStart) - 4;
  dwarf_section_patch_value(sec(), unit->unitStart, length, 4);
}
