// elf: the ELF32 container that tarvish writes: one section and one
// program header per segment, the symbol table, the DWARF sections and the
// note sections of the TMF map file.
#ifndef ZV_TARVISH_ELF_H
#define ZV_TARVISH_ELF_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dwarf.h"

// The ELF header fields as written.
struct ElfHeader {
  uint8_t e_ident[16] = {};
  uint16_t e_type = 0, e_machine = 0;
  uint32_t e_version = 0, e_entry = 0, e_phoff = 0, e_shoff = 0, e_flags = 0;
  uint16_t e_ehsize = 0, e_phentsize = 0, e_phnum = 0, e_shentsize = 0, e_shnum = 0, e_shstrndx = 0;
};

// What the writer takes of the debug model.  Each record names the model's
// fields it stands for.
struct ElfSegmentIn {   // DbgSegment
  uint32_t number = 0;  // its number field
  const char *name = nullptr;
  uint64_t linkAddress = 0, loadAddress = 0, size = 0;  // bytes
  uint32_t flags = 0;                                   // PDB_ bits
  uint32_t delta = 1;
  bool eeprom = false;  // segment_in_eeprom_space
};

struct ElfDataIn {       // DbgData, placed
  uint64_t address = 0;  // bytes
  const uint8_t *bytes = nullptr;
  uint64_t length = 0;
  uint32_t segment = 0;  // da_seg: 1-based position in the segment list
};

// The storage class of a symbol's node in the global SDB scope, as far as
// the symbol table needs it.
enum ElfSdbClass : int {
  ELF_SDB_NONE = 0,  // no node of that name
  ELF_SDB_DATA,      // extern, global, static (1, 2, 3) of a non-function type
  ELF_SDB_FUNCTION,  // extern, global, static of a function type, or func (10)
  ELF_SDB_AUTO,      // auto, param (4, 5)
  ELF_SDB_MODULE,    // module, assembler module (7, 15)
  ELF_SDB_FILENAME,  // filename (14)
};

struct ElfSymbolIn {  // DbgSymbol, over the files in order, each file's in order
  const char *name = nullptr;
  uint64_t value = 0;
  uint32_t segment = 0;                 // 0 for none
  uint32_t flags = 0;                   // DBG_SYM_ bits: 2 local, 16 DABS label
  ElfSdbClass sdbClass = ELF_SDB_NONE;  // from sdb_find in the global scope
};

struct ElfNoteIn {  // TmfNote
  const char *name = nullptr;
  const uint8_t *data = nullptr;
  uint32_t length = 0;
};

struct ElfModelIn {
  std::vector<ElfSegmentIn> segments;  // in the model's segment order
  std::vector<ElfDataIn> data;         // in the data list's order
  std::vector<ElfSymbolIn> symbols;
  std::vector<ElfNoteIn> notes;  // tmf_notes
  // The DWARF writer: appends its finished sections; none for no DWARF.
  void (*dwarfWrite)(std::vector<DwarfSectionRecord> *sections) = nullptr;
};

// ELF constants this writer uses.
enum : uint32_t {
  ELF_MACHINE = 204,
  SHT_PROGBITS = 1,
  SHT_SYMTAB = 2,
  SHT_STRTAB = 3,
  SHT_NOBITS = 8,
  SHT_CODECOV_INFO = 0x80000cc0,
  SHT_CODECOV_INFO_HDR = 0x80000cc1,
  SHT_NOTE_PSECT = 0x80000000,
  SHF_WRITE = 1,
  SHF_ALLOC = 2,
  SHF_EXECINSTR = 4,
  SHF_EEDATA = 0x20000000,
  SHN_ABS = 0xFFF1,
  PT_NULL = 0,
  PT_LOAD = 1,
  PT_PHDR = 6,
  PF_X = 1,
  PF_W = 2,
  PF_R = 4,
};

// The OS/ABI value of the device from the further processor words of -P:
// the first word, in order, that a row's description contains gives the
// row's value; 0 when none matches.
uint32_t elf_osabi_value(const std::vector<const char *> &words);
// The description of an OS/ABI value, or none.
const char *elf_osabi_name(uint32_t value);

// Selects the ELF output extension of the device: 1, or the fatal message
// 1302 and 0.
int elf_select_machine();
// 1 when the stream holds a 32-bit ELF file; selects the input byte order.
int elf_identify(FILE *stream);
// Writes the model as an ELF32 executable; 1 after writing, 0 when no
// extension fits the device.
int elf_write(FILE *stream, const char *outputName, const ElfModelIn &model);

// Prints an ELF file on standard output for -D: 1 after printing, 0 when
// it cannot be read as ELF32.
int elf_dump(FILE *stream);
// The size of the file being dumped (0 when it cannot be told); a section
// or segment is read only as far as it lies inside it.
uint64_t elf_stream_size(FILE *stream);

// A section of the file being dumped, for the DWARF dump.
struct ElfDumpSection {
  std::string name;
  uint32_t type = 0;
  uint64_t offset = 0, size = 0;
  bool named = true;  // false when the name offset lies outside the name table
};

// Prints the DWARF sections of an ELF file (dwarf_dump.cpp).
void dwarf_find_secs(FILE *stream, const std::vector<ElfDumpSection> &sections);

struct ElfDumpHooks {
  // Prints the DWARF sections of the file after its ELF structure.
  void (*dumpDwarf)(FILE *stream, const std::vector<ElfDumpSection> &sections) = dwarf_find_secs;
};
extern ElfDumpHooks elf_dump_hooks;

#endif
