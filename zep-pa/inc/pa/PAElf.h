// Reading ELF32 relocatable objects and archive members through libelf.
#pragma once

#include <gelf.h>
#include <libelf.h>

#include <cstdint>
#include <string>

namespace pa {

class ElfFile;

// The current object of an ElfFile: a plain object or one archive member.
struct ElfObject {
  ElfFile *owner = nullptr;
  Elf *handle = nullptr;
  uint32_t offset = 0;  // offset of the member's data in the archive; 0 for a plain object
  uint32_t size = 0;    // the member's size; 0 for a plain object
  const char *name = nullptr;
  uint32_t fileNumber() const;
};

struct ElfSection {
  uint32_t index = 0;
  ElfObject object;
  Elf_Scn *scn = nullptr;
  Elf32_Shdr *header = nullptr;
};

// One input file opened read-only, with its current object.  Objects of a
// class other than ELF32 are passed over.
class ElfFile {
 public:
  ElfFile(const char *path, uint32_t fileNumber);
  ~ElfFile();
  ElfFile(const ElfFile &) = delete;
  ElfFile &operator=(const ElfFile &) = delete;

  // Moves to the next object; the name becomes null when there is none.
  void NextObject();
  const char *objectName() const { return objectName_; }
  ElfObject object() { return {this, objectHandle_, objectOffset_, objectSize_, objectName_}; }
  uint32_t fileNumber() const { return fileNumber_; }
  const char *path() const { return path_; }

 private:
  Elf *NextMember();
  void FillObject(Elf *member);

  const char *path_;
  uint32_t fileNumber_;
  int fd_ = -1;
  Elf *fileHandle_ = nullptr;
  Elf *memberHandle_ = nullptr;
  Elf *objectHandle_ = nullptr;
  uint32_t objectOffset_ = 0;
  uint32_t objectSize_ = 0;
  const char *objectName_ = nullptr;
};

uint32_t NumSections(const ElfObject &object);
ElfSection GetSection(const ElfObject &object, uint32_t index);
const char *GetSectionNameInternal(Elf *handle, uint32_t offset);
const char *GetSectionName(const ElfSection &section);

// Entry count of a table section; a zero entry size is refused.
uint32_t entryCount(const Elf32_Shdr &header);

// A walk over the relocation entries of the sections SHT_REL and SHT_RELA
// whose target section is allocated.
struct RelocationIterator {
  Elf *handle = nullptr;
  uint32_t sectionIndex = 0;
  Elf32_Shdr header{};
  Elf_Data *data = nullptr;
  uint32_t count = 0;
  uint32_t entry = 0;
  // the current entry
  uint32_t sectionType = 0;
  uint32_t target = 0;
  uint32_t entryIndex = 0;
  uint32_t r_offset = 0;
  uint64_t r_info = 0;
  uint32_t addend = 0;
  uint32_t relocSection = 0;
  uint32_t symtabSection = 0;

  explicit RelocationIterator(Elf *objectHandle);
  // true while an entry is current
  bool valid() const { return data != nullptr; }
  void advance();
};
void GetNextRelocationSection(RelocationIterator &it);
bool GetCurrentRelocation(RelocationIterator &it);

// One entry of an object's symbol table.
struct SymbolEntry {
  uint32_t symtabIndex = 0;  // section index of the symbol table
  uint32_t index = 0;        // entry index
  GElf_Sym sym{};
  const char *name = nullptr;  // null when st_name lies outside the string table
};

// The entries of the object's first symbol table (none without one); section
// symbols without a name take their section's name.
template <typename F>
void forEachSymbol(const ElfObject &object, F &&visit);

// The name of a symbol-table entry, or null.
const char *GetSymbolName(Elf *handle, const Elf32_Shdr &symtab, const GElf_Sym &sym);
// The first SHT_SYMTAB section (index and header), or index 0.
ElfSection FindSymbolTable(const ElfObject &object);

template <typename F>
void forEachSymbol(const ElfObject &object, F &&visit) {
  ElfSection symtab = FindSymbolTable(object);
  if (symtab.index == 0) return;
  Elf_Data *data = elf_getdata(symtab.scn, nullptr);
  if (!data) return;
  uint32_t n = entryCount(*symtab.header);
  for (uint32_t i = 0; i < n; ++i) {
    SymbolEntry e;
    e.symtabIndex = symtab.index;
    e.index = i;
    if (!gelf_getsym(data, static_cast<int>(i), &e.sym)) e.sym = GElf_Sym{};
    e.name = GetSymbolName(object.handle, *symtab.header, e.sym);
    if (GELF_ST_TYPE(e.sym.st_info) == STT_SECTION && (!e.name || !*e.name) &&
        e.sym.st_shndx != SHN_UNDEF && e.sym.st_shndx < NumSections(object)) {
      ElfSection s = GetSection(object, e.sym.st_shndx);
      e.name = GetSectionName(s);
    }
    visit(e);
  }
}

}  // namespace pa

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace pa {

// The edits the outline writer makes to one relocatable ELF32 object in
// place.  Buffers handed to AppendData and InitData must stay alive until
// Save has run.
class ElfWriter {
 public:
  explicit ElfWriter(const char *path);
  ~ElfWriter();
  ElfWriter(const ElfWriter &) = delete;
  ElfWriter &operator=(const ElfWriter &) = delete;

  void Save();

  // The first section (from index 1) whose header the predicate accepts,
  // and its index; null when there is none.
  Elf32_Shdr *FindFirstSection(const std::function<bool(const Elf32_Shdr &)> &accept,
                               uint32_t &index);
  // Appends a data block; returns the offset of the new bytes in the section.
  uint32_t AppendData(uint32_t section, const void *buffer, uint32_t size);
  void InitData(uint32_t section, void *buffer, uint32_t size, uint32_t align, Elf_Type type);
  uint32_t CreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size,
                         uint32_t entsize, uint32_t align, uint32_t info, uint32_t link,
                         void *buffer, Elf_Type dataType);

  // A global symbol of no type at value 0 of the section (0: undefined);
  // returns its index.
  uint32_t CreateSymbol(const char *name, uint32_t section);
  void UpdateSymbol(uint32_t index, const std::function<void(GElf_Sym &)> &change);

  void CreateReloc(uint8_t type, uint32_t target, uint32_t offset, uint32_t symbol);
  void CreateReloc(uint8_t type, uint32_t target, uint32_t offset, uint32_t symbol, int32_t addend);
  void SetRelocOffset(uint32_t section, uint32_t entry, uint32_t offset);
  void SetRelocType(uint32_t section, uint32_t entry, uint32_t type);
  void SetRelocAddend(uint32_t section, uint32_t entry, int32_t addend);

  // Replaces the bytes [offset, offset + oldLength) of the section by the new
  // ones (not longer) and closes the gap.
  void ReplaceData(uint32_t section, uint32_t offset, uint32_t oldLength,
                   const std::vector<uint8_t> &bytes);

 private:
  uint32_t symtabIndex(Elf32_Shdr *&header);
  void CreateRelocInternal(bool rela, uint8_t type, uint32_t target, uint32_t offset,
                           uint32_t symbol, int32_t addend);
  void ModifyReloc(uint32_t section, uint32_t entry,
                   const std::function<void(GElf_Addr &, GElf_Xword &)> &change);

  int fd_ = -1;
  const char *path_;
  Elf *elf_ = nullptr;
  std::list<Elf32_Sym> symbols_;
  std::list<std::vector<uint8_t>> relocations_;
  std::list<std::string> names_;
};

}  // namespace pa
