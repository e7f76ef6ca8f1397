// dwarf_loc: location expressions and the location lists of .debug_loc.
#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_info.h"

// Encodes where variables live, either as a single expression with a 2-byte length in a section
// the caller names, or as a list of address ranges with such expressions in this module's own
// buffer. List addresses are absolute or relative to the unit's base, depending on the address
// size. Initialisation must come before the first list, and with addresses under 4 bytes the
// unit's base must be set before that unit's lists.
DwarfLocState dwarf_loc;

namespace {

constexpr uint64_t LOC_INITIAL_SIZE = 64;
constexpr uint32_t LOC_THRESHOLD = 20;
// The last register that has an operation of its own (DW_OP_reg0..reg30).
constexpr uint64_t LAST_SHORT_REGISTER = 30;

// Eight bytes are handled apart because a shift by 64 is undefined; 2 bytes give 0xFFFF.
uint64_t all_ones(unsigned addressSize) {
  unsigned bits = 8 * addressSize;
  return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
}

}  // namespace

void dwarf_loc_init(unsigned addressSize) {
  dwarf_loc = DwarfLocState{};
  dwarf_section_init(&dwarf_loc.section, LOC_INITIAL_SIZE, LOC_THRESHOLD);
  dwarf_loc.addressSize = addressSize;
}

void dwarf_loc_set_unit_base(uint64_t base) { dwarf_loc.unitBase = base; }

// The limit of 4 must agree with dwarf_loc_add_list, which writes no base selection below it and
// makes the addresses relative to the unit's base.
bool dwarf_loc_unit_names_base(DwarfPcPart pc) {
  return pc == DWARF_PC_RANGES && dwarf_loc.addressSize < 4;
}

std::vector<uint8_t> dwarf_loc_finalize() {
  if (!dwarf_loc.section.initialised) return {};
  return dwarf_section_take(&dwarf_loc.section);
}

// The result includes the length field: register 5 takes one opcode byte, so the field holds 1 and
// 3 is returned.
uint64_t dwarf_loc_put_block2_location(DwarfSection *sec, const DwarfLocation &loc,
                                       unsigned addressSize) {
  uint64_t lengthField = dwarf_section_used_size(sec);
  dwarf_section_reserve(sec, 2);
  uint64_t start = dwarf_section_used_size(sec);
  switch (loc.kind) {
    case DWARF_LOC_REGISTER:
      if (loc.value <= LAST_SHORT_REGISTER) {
        dwarf_section_put_u8(sec, static_cast<uint8_t>(DW_OP_reg0 + loc.value));
      } else {
        dwarf_section_put_u8(sec, DW_OP_regx);
        dwarf_section_put_uleb128(sec, loc.value);
      }
      break;
    case DWARF_LOC_FRAME:
      dwarf_section_put_u8(sec, DW_OP_fbreg);
      // The value field is unsigned, and the cast brings back negative frame offsets.
      dwarf_section_put_sleb128(sec, static_cast<int64_t>(loc.value));
      break;
    default:
      dwarf_section_put_u8(sec, DW_OP_addr);
      dwarf_section_put_value(sec, loc.value, addressSize);
      break;
  }
  uint64_t length = dwarf_unscale(dwarf_section_used_size(sec) - start);
  dwarf_section_patch_value(sec, lengthField, length, 2);
  return dwarf_unscale(dwarf_section_used_size(sec) - lengthField);
}

uint64_t dwarf_loc_add_list(const std::vector<DwarfLocation> &locations) {
  if (!dwarf_loc.section.initialised) dwarf_internal_error();
  DwarfSection *sec = &dwarf_loc.section;
  unsigned size = dwarf_loc.addressSize;
  uint64_t offset = dwarf_unscale(dwarf_section_used_size(sec));
  uint64_t base = 0;
  if (size >= 4) {
    // Base-address selection: the following addresses are absolute.
    dwarf_section_put_value(sec, all_ones(size), size);
    dwarf_section_put_value(sec, 0, size);
  } else {
    base = dwarf_loc.unitBase;
  }
  for (const DwarfLocation &l : locations) {
    // An address below the base has no unsigned offset from it.
    if (l.first < base) dwarf_internal_error();
    dwarf_section_put_value(sec, l.first - base, size);
    // The last address is inclusive, the written end is not: with base 0x100, 0x120 to 0x12F
    // becomes 0x20 and 0x30.
    dwarf_section_put_value(sec, l.last + 1 - base, size);
    dwarf_loc_put_block2_location(sec, l, size);
  }
  dwarf_section_put_value(sec, 0, size);
  dwarf_section_put_value(sec, 0, size);
  return offset;
}
