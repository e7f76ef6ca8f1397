/*
 * Reads and edits 32-bit ELF objects through libelf, turning its errors into exceptions. On the
 * reading side, ElfFile opens an object or an archive and steps through its ELF32 members, while
 * free functions and RelocationIterator look up sections, symbols and relocations in the current
 * one. On the writing side, ElfWriter changes libelf's copy in memory, and the file is written
 * when Save is called. Added data isn't copied, so names, symbols and relocation entries are kept
 * in the writer's own containers, and buffers passed in by a caller must outlive Save.
 */
#include "pa/PAElf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "pa/PAException.h"

namespace pa {

namespace {

bool is32BitElf(Elf *handle) {
  char *ident = elf_getident(handle, nullptr);
  if (!ident) PA_ELF_THROW("elf_getident");
  return ident[EI_CLASS] == ELFCLASS32;
}

// A name at an offset of a string block, when a NUL ends it inside the block.
const char *stringAt(const Elf_Data *data, uint64_t offset) {
  if (!data || !data->d_buf || offset >= data->d_size) return nullptr;
  const char *base = static_cast<const char *>(data->d_buf);
  if (!std::memchr(base + offset, 0, data->d_size - offset)) return nullptr;
  return base + offset;
}

}  // namespace

// Without an owner the number is 0, which can't clash with the files OutlineWriter numbers from 1.
uint32_t ElfObject::fileNumber() const { return owner ? owner->fileNumber() : 0; }

// A throwing constructor doesn't run the destructor, so each failure path here releases the
// handles and the descriptor itself.
ElfFile::ElfFile(const char *path, uint32_t fileNumber) : path_(path), fileNumber_(fileNumber) {
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  // libelf requires the version to be set before elf_begin is called.
  elf_version(EV_CURRENT);
  fileHandle_ = elf_begin(fd_, ELF_C_READ, nullptr);
  if (!fileHandle_) {
    ::close(fd_);
    fd_ = -1;
    PA_ELF_THROW("elf_begin");
  }
  switch (elf_kind(fileHandle_)) {
    case ELF_K_ELF:
      objectHandle_ = fileHandle_;
      try {
        // A null name marks that there is no object to work on, so an ELF file of another class
        // opens without an error but offers none.
        objectName_ = is32BitElf(fileHandle_) ? path_ : nullptr;
      } catch (...) {
        elf_end(fileHandle_);
        ::close(fd_);
        throw;
      }
      break;
    case ELF_K_AR:
      try {
        memberHandle_ = NextMember();
        if (memberHandle_) FillObject(memberHandle_);
      } catch (...) {
        if (memberHandle_) elf_end(memberHandle_);
        elf_end(fileHandle_);
        ::close(fd_);
        throw;
      }
      break;
    default:
      elf_end(fileHandle_);
      ::close(fd_);
      PA_ELF_THROW("Not an ELF file");
  }
}

ElfFile::~ElfFile() {
  // The member goes before the archive it was opened from. For a plain object memberHandle_ is not
  // set and objectHandle_ equals fileHandle_, so nothing is ended twice.
  if (memberHandle_) elf_end(memberHandle_);
  elf_end(fileHandle_);
  if (fd_ >= 0) ::close(fd_);
}

// The next ELF32 member of the archive; members of another class and members
// that are no ELF object at all are passed over.
Elf *ElfFile::NextMember() {
  Elf_Cmd cmd = ELF_C_READ;
  while (cmd != ELF_C_NULL) {
    Elf *member = elf_begin(fd_, cmd, fileHandle_);
    if (!member) return nullptr;
    if (elf_kind(member) == ELF_K_ELF) {
      char *ident = elf_getident(member, nullptr);
      if (!ident) {
        elf_end(member);
        PA_ELF_THROW("elf_getident");
      }
      if (ident[EI_CLASS] == ELFCLASS32) return member;
    }
    // elf_next has to come before elf_end: it moves the archive on to the following member and
    // gives the command for the next elf_begin, or ELF_C_NULL after the last one.
    cmd = elf_next(member);
    elf_end(member);
  }
  return nullptr;
}

void ElfFile::FillObject(Elf *member) {
  objectHandle_ = member;
  Elf_Arhdr *hdr = elf_getarhdr(member);
  if (!hdr) PA_ELF_THROW("elf_getarhdr");
  // The name belongs to libelf's header for this member and goes away with the handle, which is
  // why NextObject clears it.
  objectName_ = hdr->ar_name;
  objectSize_ = static_cast<uint32_t>(hdr->ar_size);
  // This is where the member's contents start within the archive file. It is kept in 32 bits, so
  // archives reaching beyond 4 GiB are refused here instead of having the offset cut.
  int64_t base = elf_getbase(member);
  if (base < 0) throw std::out_of_range("elf_getbase offset was negative");
  if (base > 0xFFFFFFFFll) throw std::out_of_range("elf_getbase offset too large");
  objectOffset_ = static_cast<uint32_t>(base);
}

void ElfFile::NextObject() {
  // A plain file holds a single object, so clearing the name ends the walk.
  if (!memberHandle_) {
    objectName_ = nullptr;
    return;
  }
  Elf_Cmd cmd = elf_next(memberHandle_);
  elf_end(memberHandle_);
  // Cleared before the next member is opened, so if NextMember throws, the destructor doesn't end
  // the same handle again.
  memberHandle_ = nullptr;
  objectName_ = nullptr;
  objectHandle_ = nullptr;
  if (cmd == ELF_C_NULL) return;
  memberHandle_ = NextMember();
  if (memberHandle_) FillObject(memberHandle_);
}

uint32_t NumSections(const ElfObject &object) {
  size_t n = 0;
  // elf_getshdrnum also covers files with too many sections for the count in the ELF header. The
  // result includes the null section 0.
  if (elf_getshdrnum(object.handle, &n) != 0) PA_ELF_THROW("elf_getshdrnum");
  return static_cast<uint32_t>(n);
}

ElfSection GetSection(const ElfObject &object, uint32_t index) {
  ElfSection s;
  s.index = index;
  s.object = object;
  s.scn = elf_getscn(object.handle, index);
  if (!s.scn) PA_ELF_THROW("elf_getscn");
  // The header is libelf's own memory, so an ElfSection can be used only while its object's handle
  // is open.
  s.header = elf32_getshdr(s.scn);
  if (!s.header) PA_ELF_THROW("elf32_getshdr");
  return s;
}

const char *GetSectionNameInternal(Elf *handle, uint32_t offset) {
  size_t strndx = 0;
  if (elf_getshdrstrndx(handle, &strndx) != 0) PA_ELF_THROW("elf_getshdrstrndx");
  Elf_Scn *scn = elf_getscn(handle, strndx);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  uint64_t rest = offset;
  // The table may consist of several blocks, since AppendData adds a new one for each name. With
  // blocks of 100 and 20 bytes, offset 105 skips the first and reads at 5 in the second. An offset
  // behind the last block gives null.
  while (data) {
    if (rest < data->d_size) return stringAt(data, rest);
    rest -= data->d_size;
    data = elf_getdata(scn, data);
  }
  return nullptr;
}

const char *GetSectionName(const ElfSection &section) {
  return GetSectionNameInternal(section.object.handle, section.header->sh_name);
}

uint32_t entryCount(const Elf32_Shdr &header) {
  // Refused because the division below would fail. A partial entry at the end isn't counted: 50
  // bytes with entries of 16 make 3.
  if (header.sh_entsize == 0) PA_THROW("table section with entry size 0");
  return header.sh_size / header.sh_entsize;
}

namespace {

bool targetsRelevantSection(Elf *handle, const Elf32_Shdr &rel) {
  Elf_Scn *scn = elf_getscn(handle, rel.sh_info);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf32_Shdr *target = elf32_getshdr(scn);
  if (!target) PA_ELF_THROW("elf32_getshdr");
  // In a relocation section sh_info names the section being patched. Asking for SHF_ALLOC passes
  // over relocations for contents that aren't loaded, such as debug data.
  return (target->sh_flags & SHF_ALLOC) != 0;
}

}  // namespace

RelocationIterator::RelocationIterator(Elf *objectHandle) : handle(objectHandle) {
  GetNextRelocationSection(*this);
  if (valid()) GetCurrentRelocation(*this);
}

void RelocationIterator::advance() {
  ++entry;
  // When the last section is used up, data is null and GetCurrentRelocation returns false without
  // touching the fields, which then still hold the previous relocation.
  if (entry >= count) GetNextRelocationSection(*this);
  GetCurrentRelocation(*this);
}

void GetNextRelocationSection(RelocationIterator &it) {
  it.data = nullptr;
  for (;;) {
    // Raised before the lookup, so each call continues behind the section found last.
    ++it.sectionIndex;
    Elf_Scn *scn = elf_getscn(it.handle, it.sectionIndex);
    if (!scn) {
      elf_errno();  // running past the last section is the end of the walk
      return;
    }
    Elf32_Shdr *header = elf32_getshdr(scn);
    if (!header) PA_ELF_THROW("elf32_getshdr");
    if (header->sh_type != SHT_REL && header->sh_type != SHT_RELA) continue;
    if (!targetsRelevantSection(it.handle, *header)) continue;
    uint32_t n = entryCount(*header);
    Elf_Data *data = elf_getdata(scn, nullptr);
    if (!data) PA_ELF_THROW("elf_getdata");
    it.header = *header;
    it.count = n;
    it.entry = 0;
    // data is still null here, so if no other section follows an empty one, the walk ends properly
    // instead of offering an entry that doesn't exist.
    if (n == 0) continue;
    it.data = data;
    return;
  }
}

bool GetCurrentRelocation(RelocationIterator &it) {
  if (!it.data) return false;
  it.sectionType = it.header.sh_type;
  it.target = it.header.sh_info;
  it.entryIndex = it.entry;
  it.relocSection = it.sectionIndex;
  it.symtabSection = it.header.sh_link;
  if (it.sectionType == SHT_REL) {
    GElf_Rel rel;
    if (!gelf_getrel(it.data, static_cast<int>(it.entry), &rel)) PA_ELF_THROW("gelf_getrel");
    it.r_offset = static_cast<uint32_t>(rel.r_offset);
    it.r_info = rel.r_info;
    // A REL entry has no addend field. The addend is part of the bytes being patched, so 0 here
    // means it must be read from there.
    it.addend = 0;
  } else {
    GElf_Rela rela;
    if (!gelf_getrela(it.data, static_cast<int>(it.entry), &rela)) PA_ELF_THROW("gelf_getrela");
    it.r_offset = static_cast<uint32_t>(rela.r_offset);
    it.r_info = rela.r_info;
    // Kept as two's complement: -4 becomes 0xFFFFFFFC and has to be cast back to a signed type
    // before it is used as a number.
    it.addend = static_cast<uint32_t>(rela.r_addend);
  }
  return true;
}

ElfSection FindSymbolTable(const ElfObject &object) {
  uint32_t n = NumSections(object);
  for (uint32_t i = 1; i < n; ++i) {
    ElfSection s = GetSection(object, i);
    if (s.header->sh_type == SHT_SYMTAB) {
      // Called for its check alone: it throws on entry size 0, so a table returned from here can
      // be divided into entries.
      entryCount(*s.header);
      return s;
    }
  }
  // An object without a symbol table isn't an error at this point; the caller gets an empty
  // ElfSection and has to test for it.
  return ElfSection{};
}

const char *GetSymbolName(Elf *handle, const Elf32_Shdr &symtab, const GElf_Sym &sym) {
  // The symbol table's sh_link names its string table. The result is null when the offset lies
  // outside the first data block or the name has no terminator there.
  Elf_Scn *scn = elf_getscn(handle, symtab.sh_link);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  return stringAt(data, sym.st_name);
}

}  // namespace pa

namespace pa {

ElfWriter::ElfWriter(const char *path) : path_(path) {
  fd_ = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  elf_version(EV_CURRENT);
  elf_ = elf_begin(fd_, ELF_C_RDWR, nullptr);
  if (!elf_) {
    ::close(fd_);
    PA_ELF_THROW("elf_begin");
  }
  Elf_Kind kind = elf_kind(elf_);
  if (kind != ELF_K_AR && kind != ELF_K_ELF) {
    elf_end(elf_);
    ::close(fd_);
    PA_ELF_THROW("Not an ELF file");
  }
  // The existing section headers are read in before any section is added:
  // libelf reads them all at the first request, and afterwards would look
  // for the added ones in the file too.
  if (kind == ELF_K_ELF) {
    if (Elf_Scn *first = elf_getscn(elf_, 1)) elf32_getshdr(first);
    // Reading the error also clears it, so a file without a section 1 doesn't leave an old error
    // behind for a later check.
    elf_errno();
  }
}

ElfWriter::~ElfWriter() {
  // Ending the handle writes nothing, so changes made without a call to Save are dropped.
  elf_end(elf_);
  if (fd_ >= 0) ::close(fd_);
}

void ElfWriter::Save() {
  // libelf lays the file out again here and takes section sizes from the data blocks, which is why
  // the methods that grow or shrink a block leave sh_size alone. The buffers behind added blocks
  // are read at this point.
  if (elf_update(elf_, ELF_C_WRITE) == -1) PA_ELF_THROW("elf_update");
}

Elf32_Shdr *ElfWriter::FindFirstSection(const std::function<bool(const Elf32_Shdr &)> &accept,
                                        uint32_t &index) {
  // Sections added by this writer are visited too, so a relocation section created for one entry
  // is found again for the next. index is set only on a match.
  for (Elf_Scn *scn = elf_getscn(elf_, 1); scn; scn = elf_nextscn(elf_, scn)) {
    Elf32_Shdr *header = elf32_getshdr(scn);
    if (!header) PA_ELF_THROW("elf32_getshdr");
    if (accept(*header)) {
      index = static_cast<uint32_t>(elf_ndxscn(scn));
      return header;
    }
  }
  elf_errno();  // asking past the last section is no error
  return nullptr;
}

uint32_t ElfWriter::AppendData(uint32_t section, const void *buffer, uint32_t size) {
  Elf_Scn *scn = elf_getscn(elf_, section);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *first = elf_getdata(scn, nullptr);
  if (!first) PA_ELF_THROW("elf_getdata");
  // The sizes of the existing blocks add up to the offset at which the new bytes begin. Callers
  // use it as a name offset or divide it into an entry index.
  uint64_t before = 0;
  for (Elf_Data *d = first; d; d = elf_getdata(scn, d)) before += d->d_size;
  Elf_Data *data = elf_newdata(scn);
  if (!data) PA_ELF_THROW("elf_newdata");
  data->d_align = first->d_align;
  data->d_off = first->d_off;
  // Taking over the type matters for tables: libelf uses it to convert symbols and relocations to
  // the file's byte order when writing.
  data->d_type = first->d_type;
  data->d_version = first->d_version;
  // The block keeps this pointer, so the buffer must not move or be freed before Save.
  data->d_buf = const_cast<void *>(buffer);
  data->d_size = size;
  return static_cast<uint32_t>(before);
}

void ElfWriter::InitData(uint32_t section, void *buffer, uint32_t size, uint32_t align,
                         Elf_Type type) {
  Elf_Scn *scn = elf_getscn(elf_, section);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *data = elf_newdata(scn);
  if (!data) PA_ELF_THROW("elf_newdata");
  data->d_buf = buffer;
  data->d_size = size;
  data->d_align = align;
  data->d_type = type;
  data->d_version = EV_CURRENT;
}

uint32_t ElfWriter::CreateSection(const char *name, uint32_t type, uint32_t flags, uint32_t size,
                                  uint32_t entsize, uint32_t align, uint32_t info, uint32_t link,
                                  void *buffer, Elf_Type dataType) {
  Elf_Scn *scn = elf_newscn(elf_);
  if (!scn) PA_ELF_THROW("elf_newscn");
  Elf32_Shdr *header = elf32_getshdr(scn);
  if (!header) PA_ELF_THROW("elf32_getshdr");
  header->sh_type = type;
  header->sh_flags = flags;
  header->sh_size = size;
  header->sh_link = link;
  header->sh_info = info;
  header->sh_addralign = align;
  header->sh_entsize = entsize;
  size_t strndx = 0;
  if (elf_getshdrstrndx(elf_, &strndx) != 0) PA_ELF_THROW("elf_getshdrstrndx");
  Elf_Scn *strscn = elf_getscn(elf_, strndx);
  if (!strscn) PA_ELF_THROW("elf_getscn");
  Elf32_Shdr *strHeader = elf32_getshdr(strscn);
  if (!strHeader) PA_ELF_THROW("elf32_getshdr");
  // Names go only into a real string table (a damaged header can name the
  // null section or a section of another kind).
  if (strndx == 0 || strHeader->sh_type != SHT_STRTAB) PA_THROW("No section name string table");
  // The terminating NUL is included so that the next name starts behind it. For a table of 40
  // bytes, ".rel.text" gets offset 40 and the table grows to 50.
  uint32_t nameOffset =
      AppendData(static_cast<uint32_t>(strndx), name, static_cast<uint32_t>(std::strlen(name) + 1));
  header = elf32_getshdr(scn);
  header->sh_name = nameOffset;
  size_t index = elf_ndxscn(scn);
  if (index == 0) PA_ELF_THROW("elf_ndxscn");
  InitData(static_cast<uint32_t>(index), buffer, size, align, dataType);
  return static_cast<uint32_t>(index);
}

uint32_t ElfWriter::symtabIndex(Elf32_Shdr *&header) {
  uint32_t index = 0;
  header = FindFirstSection([](const Elf32_Shdr &h) { return h.sh_type == SHT_SYMTAB; }, index);
  return header ? index : 0;
}

uint32_t ElfWriter::CreateSymbol(const char *name, uint32_t section) {
  Elf32_Shdr *symtab = nullptr;
  uint32_t index = symtabIndex(symtab);
  if (!symtab) PA_THROW("Unable to find symtab section");
  uint32_t strtab = symtab->sh_link;
  Elf_Scn *strscn = elf_getscn(elf_, strtab);
  if (!strscn) PA_ELF_THROW("elf_getscn");
  Elf32_Shdr *strHeader = elf32_getshdr(strscn);
  if (!strHeader) PA_ELF_THROW("elf32_getshdr");
  if (strtab == 0 || strHeader->sh_type != SHT_STRTAB)
    PA_THROW("No string table for the symbol table");
  uint32_t nameOffset = AppendData(strtab, name, static_cast<uint32_t>(std::strlen(name) + 1));
  Elf32_Sym sym{};
  sym.st_name = nameOffset;
  // ELF wants local symbols before global ones, with sh_info marking the border. A global added at
  // the end keeps both true.
  sym.st_info = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);
  // Section 0 is SHN_UNDEF, which makes this a reference for the linker to resolve by name; any
  // other index defines the symbol at value 0 of that section.
  sym.st_shndx = static_cast<Elf32_Half>(section);
  symbols_.push_back(sym);
  // libelf keeps the element's address, so symbols_ must be a container that doesn't move its
  // elements when it grows.
  uint32_t offset = AppendData(index, &symbols_.back(), sizeof(Elf32_Sym));
  // A table that held 160 bytes before the call has 10 entries of 16 bytes, so the new symbol has
  // index 10.
  return offset / sizeof(Elf32_Sym);
}

void ElfWriter::UpdateSymbol(uint32_t index, const std::function<void(GElf_Sym &)> &change) {
  Elf32_Shdr *symtab = nullptr;
  uint32_t section = symtabIndex(symtab);
  if (!symtab) PA_THROW("Unable to find symtab section");
  Elf_Scn *scn = elf_getscn(elf_, section);
  if (!scn) PA_ELF_THROW("elf_getscn");
  // This is the first block, which holds the symbols read from the file. Those added by
  // CreateSymbol sit in blocks of their own and can't be reached by index here.
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  GElf_Sym sym;
  if (!gelf_getsym(data, static_cast<int>(index), &sym)) PA_ELF_THROW("gelf_getsym");
  change(sym);
  if (!gelf_update_sym(data, static_cast<int>(index), &sym)) PA_ELF_THROW("gelf_getsym");
  // The dirty flag tells libelf that the block differs from the file and has to be written.
  elf_flagdata(data, ELF_C_SET, ELF_F_DIRTY);
}

void ElfWriter::CreateReloc(uint8_t type, uint32_t target, uint32_t offset, uint32_t symbol) {
  CreateRelocInternal(false, type, target, offset, symbol, 0);
}

void ElfWriter::CreateReloc(uint8_t type, uint32_t target, uint32_t offset, uint32_t symbol,
                            int32_t addend) {
  CreateRelocInternal(true, type, target, offset, symbol, addend);
}

void ElfWriter::CreateRelocInternal(bool rela, uint8_t type, uint32_t target, uint32_t offset,
                                    uint32_t symbol, int32_t addend) {
  Elf_Scn *targetScn = elf_getscn(elf_, target);
  if (!targetScn) PA_ELF_THROW("elf_getscn");
  if (!elf32_getshdr(targetScn)) PA_ELF_THROW("elf32_getshdr");
  Elf32_Shdr *symtab = nullptr;
  uint32_t symtabSection = symtabIndex(symtab);
  if (!symtab) PA_THROW("Unable to find symtab section");
  uint32_t wanted = rela ? SHT_RELA : SHT_REL;
  std::vector<uint8_t> entry(rela ? sizeof(Elf32_Rela) : sizeof(Elf32_Rel));
  if (rela) {
    Elf32_Rela r{offset, ELF32_R_INFO(symbol, type), addend};
    std::memcpy(entry.data(), &r, sizeof r);
  } else {
    Elf32_Rel r{offset, ELF32_R_INFO(symbol, type)};
    std::memcpy(entry.data(), &r, sizeof r);
  }
  // Stored before its address is handed on, because the local vector is gone when the method
  // returns.
  relocations_.push_back(std::move(entry));
  std::vector<uint8_t> &stored = relocations_.back();
  uint32_t section = 0;
  // An entry joins the section of its kind that already patches this target. Otherwise a new
  // section is made, with sh_info set to the target and sh_link to the symbol table, so that the
  // same search finds it next time.
  if (FindFirstSection(
          [&](const Elf32_Shdr &h) { return h.sh_type == wanted && h.sh_info == target; },
          section)) {
    AppendData(section, stored.data(), static_cast<uint32_t>(stored.size()));
    return;
  }
  const char *targetName = GetSectionNameInternal(elf_, elf32_getshdr(targetScn)->sh_name);
  // The name is kept in the writer because CreateSection passes its address to libelf. names_ must
  // not move its strings, as short ones are stored inside the string object itself.
  names_.push_back(std::string(rela ? ".rela" : ".rel") + (targetName ? targetName : ""));
  CreateSection(names_.back().c_str(), wanted, SHF_INFO_LINK, static_cast<uint32_t>(stored.size()),
                static_cast<uint32_t>(stored.size()), 4, target, symtabSection, stored.data(),
                rela ? ELF_T_RELA : ELF_T_REL);
}

namespace {

Elf32_Shdr *relocSection(Elf *elf, uint32_t section, Elf_Scn *&scn) {
  scn = elf_getscn(elf, section);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf32_Shdr *header = elf32_getshdr(scn);
  if (!header) PA_ELF_THROW("elf32_getshdr");
  return header;
}

}  // namespace

void ElfWriter::SetRelocOffset(uint32_t section, uint32_t entry, uint32_t offset) {
  ModifyReloc(section, entry, [&](GElf_Addr &r_offset, GElf_Xword &) { r_offset = offset; });
}

void ElfWriter::SetRelocType(uint32_t section, uint32_t entry, uint32_t type) {
  ModifyReloc(section, entry, [&](GElf_Addr &, GElf_Xword &r_info) {
    // The symbol is kept and the type replaced. The GELF macros are needed because gelf_getrel
    // widens the field: symbol 5 with type 10 is 0x50A in a 32-bit file but 0x50000000A here.
    r_info = GELF_R_INFO(GELF_R_SYM(r_info), type);
  });
}

// Reads an entry of a REL or RELA section, changes its offset or info and
// writes it back.
void ElfWriter::ModifyReloc(uint32_t section, uint32_t entry,
                            const std::function<void(GElf_Addr &, GElf_Xword &)> &change) {
  Elf_Scn *scn = nullptr;
  Elf32_Shdr *header = relocSection(elf_, section, scn);
  if (header->sh_type != SHT_REL && header->sh_type != SHT_RELA)
    PA_THROW("address is not in a reloc section");
  // Entries are counted within the first block, so those added by CreateReloc, each in a block of
  // its own, can't be changed this way.
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  int i = static_cast<int>(entry);
  if (header->sh_type == SHT_REL) {
    GElf_Rel r;
    if (!gelf_getrel(data, i, &r)) PA_ELF_THROW("elf_getrel");
    change(r.r_offset, r.r_info);
    if (!gelf_update_rel(data, i, &r)) PA_ELF_THROW("elf_updaterel");
  } else {
    GElf_Rela r;
    if (!gelf_getrela(data, i, &r)) PA_ELF_THROW("elf_getrela");
    change(r.r_offset, r.r_info);
    if (!gelf_update_rela(data, i, &r)) PA_ELF_THROW("elf_updaterela");
  }
  elf_flagdata(data, ELF_C_SET, ELF_F_DIRTY);
}

void ElfWriter::SetRelocAddend(uint32_t section, uint32_t entry, int32_t addend) {
  Elf_Scn *scn = nullptr;
  Elf32_Shdr *header = relocSection(elf_, section, scn);
  // A REL entry has nowhere to store an addend, so the call is refused rather than ignored.
  if (header->sh_type != SHT_RELA) PA_THROW("address is not in a reloca section");
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  GElf_Rela r;
  int i = static_cast<int>(entry);
  if (!gelf_getrela(data, i, &r)) PA_ELF_THROW("elf_getrela");
  r.r_addend = addend;
  if (!gelf_update_rela(data, i, &r)) PA_ELF_THROW("elf_updaterela");
  elf_flagdata(data, ELF_C_SET, ELF_F_DIRTY);
}

void ElfWriter::ReplaceData(uint32_t section, uint32_t offset, uint32_t oldLength,
                            const std::vector<uint8_t> &bytes) {
  if (bytes.size() > oldLength) PA_THROW("Replacement cannot be longer than original sequence");
  Elf_Scn *scn = elf_getscn(elf_, section);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  // Added in 64 bits so that a large offset can't wrap around and pass the check.
  if (uint64_t{offset} + oldLength > data->d_size)
    PA_THROW("Cannot replace contents past section length");
  auto *buf = static_cast<uint8_t *>(data->d_buf);
  if (!bytes.empty()) std::memcpy(buf + offset, bytes.data(), bytes.size());
  // Moves the rest of the section up to the new bytes; the ranges may overlap, hence memmove. In
  // 20 bytes, replacing 8 at offset 4 with 4 moves the 8 bytes from 12 to 8 and leaves a size of
  // 16. Symbols and relocations behind the gap aren't adjusted here; OutlineWriter does that
  // through its fixups.
  std::memmove(buf + offset + bytes.size(), buf + offset + oldLength,
               data->d_size - offset - oldLength);
  data->d_size -= oldLength - bytes.size();
  elf_flagdata(data, ELF_C_SET, ELF_F_DIRTY);
}

}  // namespace pa
