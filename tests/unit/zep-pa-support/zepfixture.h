// Writes ZEP ELF32 relocatable objects and ar archives for the tests: the
// sections, symbols and relocations are given as records, or as a small
// description text (see buildFromDescription).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zepfx {

// Encodings of the ZEP instructions the fixtures use (registers r0..r31;
// branch displacements in words, relative to the next instruction).
namespace op {
inline uint16_t add(unsigned d, unsigned r) {
  return 0x0C00 | ((r & 0x10) << 5) | ((d & 0x1F) << 4) | (r & 0xF);
}
inline uint16_t sub(unsigned d, unsigned r) {
  return 0x1800 | ((r & 0x10) << 5) | ((d & 0x1F) << 4) | (r & 0xF);
}
inline uint16_t eor(unsigned d, unsigned r) {
  return 0x2400 | ((r & 0x10) << 5) | ((d & 0x1F) << 4) | (r & 0xF);
}
inline uint16_t mov(unsigned d, unsigned r) {
  return 0x2C00 | ((r & 0x10) << 5) | ((d & 0x1F) << 4) | (r & 0xF);
}
inline uint16_t cpse(unsigned d, unsigned r) {
  return 0x1000 | ((r & 0x10) << 5) | ((d & 0x1F) << 4) | (r & 0xF);
}
inline uint16_t ldi(unsigned d, unsigned k) {  // d = 16..31
  return 0xE000 | ((k & 0xF0) << 4) | (((d - 16) & 0xF) << 4) | (k & 0xF);
}
inline uint16_t subi(unsigned d, unsigned k) {
  return 0x5000 | ((k & 0xF0) << 4) | (((d - 16) & 0xF) << 4) | (k & 0xF);
}
inline uint16_t inc(unsigned d) { return 0x9403 | ((d & 0x1F) << 4); }
inline uint16_t dec(unsigned d) { return 0x940A | ((d & 0x1F) << 4); }
inline uint16_t lsr(unsigned d) { return 0x9406 | ((d & 0x1F) << 4); }
inline uint16_t push(unsigned r) { return 0x920F | ((r & 0x1F) << 4); }
inline uint16_t pop(unsigned d) { return 0x900F | ((d & 0x1F) << 4); }
inline uint16_t sbrc(unsigned r, unsigned b) { return 0xFC00 | ((r & 0x1F) << 4) | (b & 7); }
inline uint16_t sbrs(unsigned r, unsigned b) { return 0xFE00 | ((r & 0x1F) << 4) | (b & 7); }
inline uint16_t rjmp(int k) { return 0xC000 | (static_cast<unsigned>(k) & 0xFFF); }
inline uint16_t rcall(int k) { return 0xD000 | (static_cast<unsigned>(k) & 0xFFF); }
inline uint16_t brne(int k) { return 0xF401 | ((static_cast<unsigned>(k) & 0x7F) << 3); }
inline uint16_t breq(int k) { return 0xF001 | ((static_cast<unsigned>(k) & 0x7F) << 3); }
constexpr uint16_t nop = 0x0000, ret = 0x9508, ijmp = 0x9409;
constexpr uint16_t call = 0x940E, jmp = 0x940C;  // first words; the second is the target
}  // namespace op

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
