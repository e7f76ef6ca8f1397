// dwarf: what every DWARF writer of tarvish shares: the version the
// settings give, the address size of the output and the internal error.
#ifndef ZV_TARVISH_DWARF_H
#define ZV_TARVISH_DWARF_H

#include <cstdint>
#include <string>
#include <vector>

// One finished DWARF section, handed to the ELF writer.
struct DwarfSectionRecord {
  const char *name = nullptr;
  std::vector<uint8_t> contents;  // its size is the section's size
  uint64_t offset = 0;            // file offset (dumps only)
};

// Stores 0 for "never", 1 for "auto", 2 for "always"; any other text
// leaves the setting as it was.
void dwarf_parse_use_option(int *setting, const char *text);
// 3 when ranges or location lists are used, else 2.
unsigned dwarf_version();
bool dwarf_version_supported(unsigned version);
// The address size used for a requested one: 1, 2, 4 and 8 as they are, 3
// as 4, 5 to 7 as 8; 0 and values above 8 are the fatal message 632.
unsigned dwarf_address_size(unsigned requested);
// Fatal message 1521; does not return.
[[noreturn]] void dwarf_internal_error();

#endif
