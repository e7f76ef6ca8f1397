// dwarf_pubnames, dwarf_aranges, dwarf_ranges: the public names of each
// unit, the address ranges of its functions and the range lists of the
// entities that carry DW_AT_ranges.
#ifndef ZV_TARVISH_DWARF_NAMES_H
#define ZV_TARVISH_DWARF_NAMES_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dwarf_section.h"

// Public names.
struct DwarfPubnamesUnit {
  uint64_t unitStart = 0;   // buffer offset of the unit's header
  uint64_t infoOffset = 0;  // the unit's .debug_info offset
  bool headerWritten = false;
};

struct DwarfPubnamesState {
  DwarfSection section;
};
extern DwarfPubnamesState dwarf_pubnames;

void dwarf_pubnames_init();
std::vector<uint8_t> dwarf_pubnames_finalize();
std::unique_ptr<DwarfPubnamesUnit> dwarf_pubnames_start_unit(uint64_t infoOffset);
void dwarf_pubnames_add_name(DwarfPubnamesUnit *unit, uint64_t entryOffset, const char *name);
// `unitSize` is the whole unit in .debug_info (its length plus 4).  A unit
// without names leaves nothing in the section.
void dwarf_pubnames_finish_unit(std::unique_ptr<DwarfPubnamesUnit> unit, uint64_t unitSize);

// Address ranges; their entries are 4-byte addresses whatever the output's
// address size.
struct DwarfArangesUnit {
  uint64_t unitStart = 0;
};

struct DwarfArangesState {
  DwarfSection section;
};
extern DwarfArangesState dwarf_aranges;

void dwarf_aranges_init();
std::vector<uint8_t> dwarf_aranges_finalize();
std::unique_ptr<DwarfArangesUnit> dwarf_aranges_start_unit(uint64_t infoOffset);
// One range: its first address and the address just past it.
void dwarf_aranges_add_range(uint64_t startAddr, uint64_t endAddr);
void dwarf_aranges_finish_unit(std::unique_ptr<DwarfArangesUnit> unit);

// Range lists.
struct DwarfRange {
  uint64_t first = 0, last = 0;  // both inclusive
};

struct DwarfRangesState {
  DwarfSection section;
  unsigned addressSize = 4;
};
extern DwarfRangesState dwarf_ranges;

void dwarf_ranges_init(unsigned addressSize);
std::vector<uint8_t> dwarf_ranges_finalize();
// Writes a list (a base-address selection, the ranges, the end of list)
// and returns its section offset.  A null list is written without ranges.
uint64_t dwarf_ranges_add_list(const std::vector<DwarfRange> *ranges);

#endif
