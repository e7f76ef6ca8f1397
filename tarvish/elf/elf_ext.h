// elf_ext: the ELF output extensions, one per device family and a default:
// the target-specific values of the ELF writer, selected once per run by
// the OS/ABI value of the device.
#ifndef ZV_TARVISH_ELF_EXT_H
#define ZV_TARVISH_ELF_EXT_H

#include <cstdint>

#include "dwarf_accessors.h"

struct ElfHeader;
struct ElfSegmentIn;
struct ElfSymbolIn;

struct ElfExtension {
  const char *name;
  bool (*is_for)(uint32_t osabi);
  int (*set_header)(ElfHeader *header);
  int (*query)();
  uint32_t (*section_flags)(const ElfSegmentIn *segment, uint64_t dataSize, uint32_t flags);
  uint8_t (*symbol_other)(const ElfSymbolIn *symbol);
  const DwarfAccessors *(*accessors)();
  int (*query_zero)();
  unsigned (*sp_register_index)();
  uint32_t dwarfSectionType;
};

extern const ElfExtension elf_ext_kor18;
extern const ElfExtension elf_ext_kor;
extern const ElfExtension elf_ext_default;

bool is_for_default(uint32_t osabi);

// The slots that the extensions share.
constexpr uint32_t ELF_DWARF_SECTION_TYPE = 7;
int elf_ext_family_header(ElfHeader *header);  // ORs the family's flags into e_flags
int elf_ext_one();
int elf_ext_zero();
uint32_t elf_ext_same_flags(const ElfSegmentIn *segment, uint64_t dataSize, uint32_t flags);
uint8_t elf_ext_no_other(const ElfSymbolIn *symbol);

// The extension of a device family: its OS/ABI test and its stack-pointer
// query; every other slot is shared.
constexpr ElfExtension elf_family_extension(const char *name, bool (*is_for)(uint32_t),
                                            unsigned (*sp_register_index)()) {
  return ElfExtension{
      .name = name,
      .is_for = is_for,
      .set_header = elf_ext_family_header,
      .query = elf_ext_one,
      .section_flags = elf_ext_same_flags,
      .symbol_other = elf_ext_no_other,
      .accessors = dwarf_default_accessors,
      .query_zero = elf_ext_zero,
      .sp_register_index = sp_register_index,
      .dwarfSectionType = ELF_DWARF_SECTION_TYPE,
  };
}

// The extension of the run (none before elf_select_machine), and its two
// queries that the converter itself never needs.
const ElfExtension *elf_current_extension();
void elf_set_extension(const ElfExtension *extension);
int elf_extension_query_zero();
unsigned elf_extension_sp_register_index();

#endif
