// Writes ZEP ELF32 relocatable objects and ar archives for the tests: the
// sections, symbols and relocations are given as records, or as a small
// description text (see buildFromDescription).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zepfx {

// ELF constants the fixtures use.
constexpr uint32_t kProgbits = 1, kSymtab = 2, kNobits = 8;
constexpr uint32_t kAlloc = 2, kExec = 4, kWrite = 1;
constexpr uint8_t kNotype = 0, kObject = 1, kFunc = 2, kSectionSym = 3;
constexpr uint8_t kLocal = 0, kGlobal = 1, kWeak = 2;
constexpr uint16_t kMachine = 0x5A45;  // the value the fixtures put in e_machine

struct Section {
  std::string name;
  uint32_t type = kProgbits;
  uint32_t flags = kAlloc | kExec;
  uint32_t align = 2;
  uint32_t entsize = 0;
  std::vector<uint8_t> data;
  // Appends 16-bit little-endian words.
  Section &words(const std::vector<uint16_t> &w);
};

struct Symbol {
  std::string name;
  uint8_t type = kFunc;
  uint8_t bind = kGlobal;
  std::string section;  // "" undefined, "abs", or a section name
  uint32_t value = 0;
  uint32_t size = 0;
  uint8_t other = 0;
};

struct Reloc {
  std::string section;  // the section the entry applies to
  uint32_t offset = 0;
  uint32_t type = 0;
  std::string symbol;  // a symbol's name, a section name for its section symbol, or "#N"
  int32_t addend = 0;
  bool rela = true;
};

struct Object {
  int elfClass = 32;
  uint16_t machine = kMachine;
  uint32_t symtabEntsize = 16;
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
  std::vector<Reloc> relocs;

  Section &section(const std::string &name, uint32_t type = kProgbits,
                   uint32_t flags = kAlloc | kExec, uint32_t align = 2);
  Object &function(const std::string &name, const std::string &section, uint32_t value,
                   uint32_t size);
  Object &sectionSymbol(const std::string &section);
  Object &reloc(const std::string &section, uint32_t offset, uint32_t type,
                const std::string &symbol, int32_t addend = 0, bool rela = true);
  // The file image.  Sections follow in the given order from index 1; the
  // relocation sections, .symtab, .strtab and .shstrtab come after them.
  std::vector<uint8_t> image() const;
};

using Bytes = std::vector<uint8_t>;

// An ar archive of the named members (names of at most 15 characters).
Bytes archive(const std::vector<std::pair<std::string, Bytes>> &members);

void writeFile(const std::string &path, const Bytes &bytes);
void writeText(const std::string &path, const std::string &text);
Bytes readFile(const std::string &path);

// A fresh private directory below /tmp, removed with everything in it.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string operator/(const std::string &name) const { return path + "/" + name; }
  std::string path;
};

// Writes the files that a description text names, relative to dir.  Lines:
//   object PATH [class=64] [symtab-entsize=N]
//   section NAME [type=progbits|nobits|N] [flags=axw] [align=N] [entsize=N]
//   words HEX...          (16-bit words appended to the last section)
//   bytes HEX...
//   symbol NAME [type=func|section|object|notype] [bind=local|global|weak]
//          [sec=NAME|abs] [value=N] [size=N] [other=N]   (NAME "-" for none)
//   reloc SECTION OFFSET TYPE SYMBOL [addend=N] [rel]
//   archive PATH MEMBER=FILE...   (FILE as written before, relative to dir)
//   text PATH WORDS...            (a plain text file)
// Numbers may be decimal or 0x-hexadecimal; "#" starts a comment.
void buildFromDescription(const std::string &text, const std::string &dir);

}  // namespace zepfx
