// elf_ext: the three ELF output extensions.  They differ only in the
// OS/ABI values they accept and in the header flags.
#include "elf_ext.h"

#include "elf.h"
#include "zvdebug.h"

namespace {

constexpr uint32_t FAMILY_HEADER_FLAGS = 5;

const ElfExtension *current = nullptr;

}  // namespace

int elf_ext_family_header(ElfHeader *header) {
  header->e_flags |= FAMILY_HEADER_FLAGS;
  return 1;
}
int elf_ext_one() { return 1; }
int elf_ext_zero() { return 0; }
uint32_t elf_ext_same_flags(const ElfSegmentIn *, uint64_t, uint32_t flags) { return flags; }
uint8_t elf_ext_no_other(const ElfSymbolIn *) { return 0; }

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
