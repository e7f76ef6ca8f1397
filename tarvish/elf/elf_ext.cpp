// elf_ext: the three ELF output extensions.  They differ only in the
// OS/ABI values they accept and in the header flags.
#include "elf_ext.h"

#include "elf.h"
#include "zvdebug.h"

namespace {

constexpr uint32_t FAMILY_HEADER_FLAGS = 5;
constexpr uint32_t DWARF_SECTION_TYPE = 7;

const ElfExtension *current = nullptr;

int family_header(ElfHeader *header) {
  header->e_flags |= FAMILY_HEADER_FLAGS;
  return 1;
}
int default_header(ElfHeader *) { return 1; }
int one() { return 1; }
int zero() { return 0; }
uint32_t same_flags(const ElfSegmentIn *, uint64_t, uint32_t flags) { return flags; }
uint8_t no_other(const ElfSymbolIn *) { return 0; }

unsigned default_sp() {
  DB_ASSERT(!"There is no default SP register index");
  return 0;
}
unsigned kor_sp() {
  DB_ASSERT(!"There is no SP register index for KOR");
  return 0;
}
unsigned kor18_sp() {
  DB_ASSERT(!"There is no SP register index for KOR18");
  return 0;
}

}  // namespace

bool is_for_default(uint32_t) {
  ZVDEBUG_TRACEF("%s: DEFAULT elf", "is_for_default");
  return true;
}

const ElfExtension elf_ext_kor18 = {
    .name = "KOR18",
    .is_for = [](uint32_t osabi) { return (osabi & 0x82) != 0; },
    .set_header = family_header,
    .query = one,
    .section_flags = same_flags,
    .symbol_other = no_other,
    .accessors = dwarf_default_accessors,
    .query_zero = zero,
    .sp_register_index = kor18_sp,
    .dwarfSectionType = DWARF_SECTION_TYPE,
};

const ElfExtension elf_ext_kor = {
    .name = "KOR",
    .is_for = [](uint32_t osabi) { return (osabi & 0x60) != 0; },
    .set_header = family_header,
    .query = one,
    .section_flags = same_flags,
    .symbol_other = no_other,
    .accessors = dwarf_default_accessors,
    .query_zero = zero,
    .sp_register_index = kor_sp,
    .dwarfSectionType = DWARF_SECTION_TYPE,
};

const ElfExtension elf_ext_default = {
    .name = "default",
    .is_for = is_for_default,
    .set_header = default_header,
    .query = one,
    .section_flags = same_flags,
    .symbol_other = no_other,
    .accessors = dwarf_default_accessors,
    .query_zero = zero,
    .sp_register_index = default_sp,
    .dwarfSectionType = DWARF_SECTION_TYPE,
};

const ElfExtension *elf_current_extension() { return current; }
void elf_set_extension(const ElfExtension *extension) { current = extension; }

int elf_extension_query_zero() {
  DB_ASSERT(NULL != current);
  return current ? current->query_zero() : 0;
}

unsigned elf_extension_sp_register_index() {
  DB_ASSERT(NULL != current);
  return current ? current->sp_register_index() : 0;
}
