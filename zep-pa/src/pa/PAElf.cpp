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

uint32_t ElfObject::fileNumber() const { return owner ? owner->fileNumber() : 0; }

ElfFile::ElfFile(const char *path, uint32_t fileNumber) : path_(path), fileNumber_(fileNumber) {
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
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
    cmd = elf_next(member);
    elf_end(member);
  }
  return nullptr;
}

void ElfFile::FillObject(Elf *member) {
  objectHandle_ = member;
  Elf_Arhdr *hdr = elf_getarhdr(member);
  if (!hdr) PA_ELF_THROW("elf_getarhdr");
  objectName_ = hdr->ar_name;
  objectSize_ = static_cast<uint32_t>(hdr->ar_size);
  int64_t base = elf_getbase(member);
  if (base < 0) throw std::out_of_range("elf_getbase offset was negative");
  if (base > 0xFFFFFFFFll) throw std::out_of_range("elf_getbase offset too large");
  objectOffset_ = static_cast<uint32_t>(base);
}

void ElfFile::NextObject() {
  if (!memberHandle_) {
    objectName_ = nullptr;
    return;
  }
  Elf_Cmd cmd = elf_next(memberHandle_);
  elf_end(memberHandle_);
  memberHandle_ = nullptr;
  objectName_ = nullptr;
  objectHandle_ = nullptr;
  if (cmd == ELF_C_NULL) return;
  memberHandle_ = NextMember();
  if (memberHandle_) FillObject(memberHandle_);
}

uint32_t NumSections(const ElfObject &object) {
  size_t n = 0;
  if (elf_getshdrnum(object.handle, &n) != 0) PA_ELF_THROW("elf_getshdrnum");
  return static_cast<uint32_t>(n);
}

ElfSection GetSection(const ElfObject &object, uint32_t index) {
  ElfSection s;
  s.index = index;
  s.object = object;
  s.scn = elf_getscn(object.handle, index);
  if (!s.scn) PA_ELF_THROW("elf_getscn");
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
  if (header.sh_entsize == 0) PA_THROW("table section with entry size 0");
  return header.sh_size / header.sh_entsize;
}

namespace {

bool targetsRelevantSection(Elf *handle, const Elf32_Shdr &rel) {
  Elf_Scn *scn = elf_getscn(handle, rel.sh_info);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf32_Shdr *target = elf32_getshdr(scn);
  if (!target) PA_ELF_THROW("elf32_getshdr");
  return (target->sh_flags & SHF_ALLOC) != 0;
}

}  // namespace

RelocationIterator::RelocationIterator(Elf *objectHandle) : handle(objectHandle) {
  GetNextRelocationSection(*this);
  if (valid()) GetCurrentRelocation(*this);
}

void RelocationIterator::advance() {
  ++entry;
  if (entry >= count) GetNextRelocationSection(*this);
  GetCurrentRelocation(*this);
}

void GetNextRelocationSection(RelocationIterator &it) {
  it.data = nullptr;
  for (;;) {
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
    it.addend = 0;
  } else {
    GElf_Rela rela;
    if (!gelf_getrela(it.data, static_cast<int>(it.entry), &rela)) PA_ELF_THROW("gelf_getrela");
    it.r_offset = static_cast<uint32_t>(rela.r_offset);
    it.r_info = rela.r_info;
    it.addend = static_cast<uint32_t>(rela.r_addend);
  }
  return true;
}

ElfSection FindSymbolTable(const ElfObject &object) {
  uint32_t n = NumSections(object);
  for (uint32_t i = 1; i < n; ++i) {
    ElfSection s = GetSection(object, i);
    if (s.header->sh_type == SHT_SYMTAB) {
      entryCount(*s.header);
      return s;
    }
  }
  return ElfSection{};
}

const char *GetSymbolName(Elf *handle, const Elf32_Shdr &symtab, const GElf_Sym &sym) {
  Elf_Scn *scn = elf_getscn(handle, symtab.sh_link);
  if (!scn) PA_ELF_THROW("elf_getscn");
  Elf_Data *data = elf_getdata(scn, nullptr);
  if (!data) PA_ELF_THROW("elf_getdata");
  return stringAt(data, sym.st_name);
}

}  // namespace pa
