// elf-default: the ELF output extension for a device of no known family.
#include "elf.h"
#include "elf_ext.h"
#include "zvdebug.h"

namespace {

// Changes no header field, so the values that elf_write has set stay as they are.
int default_header(ElfHeader *) { return 1; }

unsigned default_sp() {
  DB_ASSERT(!"There is no default SP register index");
  return 0;
}

}  // namespace

// Accepts any value, even 0, which makes it the catch-all: in the extension list of elf.cpp it
// must stay last, or the entries behind it are never asked.
bool is_for_default(uint32_t) {
  ZVDEBUG_TRACEF("%s: DEFAULT elf", "is_for_default");
  return true;
}

const ElfExtension elf_ext_default = {
    .name = "default",
    .is_for = is_for_default,
    .set_header = default_header,
    .query = elf_ext_one,
    .section_flags = elf_ext_same_flags,
    .symbol_other = elf_ext_no_other,
    .accessors = dwarf_default_accessors,
    .query_zero = elf_ext_zero,
    .sp_register_index = default_sp,
    .dwarfSectionType = ELF_DWARF_SECTION_TYPE,
};
