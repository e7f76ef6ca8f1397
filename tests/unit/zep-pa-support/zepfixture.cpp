/*
 * Builds small ELF objects, ar archives and text files for tests to read back. A test either fills
 * an Object with sections, symbols and relocations and asks for its image, or hands a line-based
 * text to buildFromDescription, which fills the same kind of Object and writes the files under a
 * directory. Sections and symbols refer to each other by name until the image is made; only then
 * are indexes and offsets worked out, and a name that cannot be resolved throws.
 */
#include "zepfixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zepfx {

namespace {

// Little-endian, low byte first: 0x1234 is stored as 34 12. Bits above the low sixteen are
// dropped.
void put16(Bytes &b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// An alignment of 0 or 1 adds nothing, and the test also keeps a zero out of the modulo.
void pad(Bytes &b, uint32_t align) {
  if (align > 1)
    while (b.size() % align) b.push_back(0);
}

// ELF string table. The leading zero byte makes offset 0 the empty name, so an unnamed entry needs
// no bytes of its own. Equal strings are stored again each time they are added.
struct StrTab {
  Bytes bytes{0};
  uint32_t add(const std::string &s) {
    if (s.empty()) return 0;
    uint32_t off = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return off;
  }
};

struct OutSection {
  std::string name;
  uint32_t type, flags, align, entsize, link = 0, info = 0;
  Bytes data;
};

// Base 0 reads "0x10" as 16 and "010" as 8. Trailing characters are refused, and a negative number
// wraps: "-4" becomes 0xFFFFFFFC, which a cast back to int32_t turns into -4 again.
uint32_t number(const std::string &text) {
  size_t used = 0;
  long long v = std::stoll(text, &used, 0);
  if (used != text.size()) throw std::runtime_error("bad number: " + text);
  return static_cast<uint32_t>(v);
}

}  // namespace

Section &Section::words(const std::vector<uint16_t> &w) {
  for (uint16_t x : w) put16(data, x);
  return *this;
}

// Returns the element stored in the object, not the local copy, so whatever the caller appends or
// changes through it ends up in the image.
Section &Object::section(const std::string &name, uint32_t type, uint32_t flags, uint32_t align) {
  Section s;
  s.name = name;
  s.type = type;
  s.flags = flags;
  s.align = align;
  sections.push_back(s);
  return sections.back();
}

Object &Object::function(const std::string &name, const std::string &sec, uint32_t value,
                         uint32_t size) {
  symbols.push_back({name, kFunc, kGlobal, sec, value, size, 0});
  return *this;
}

// The symbol has no name of its own; a relocation reaches it by naming the section, through the
// second search in symIndex.
Object &Object::sectionSymbol(const std::string &sec) {
  symbols.push_back({"", kSectionSym, kLocal, sec, 0, 0, 0});
  return *this;
}

Object &Object::reloc(const std::string &sec, uint32_t offset, uint32_t type,
                      const std::string &symbol, int32_t addend, bool rela) {
  relocs.push_back({sec, offset, type, symbol, addend, rela});
  return *this;
}

// Section order in the 32-bit image is fixed: the object's own sections, the relocation sections,
// .symtab, .strtab, .shstrtab. The indexes computed ahead of time below rely on it.
Bytes Object::image() const {
  Bytes out;
  if (elfClass == 64) {
    // A bare ELF64 header without sections: enough for a reader to see the
    // class and pass the object over.
    out = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    out.resize(16, 0);
    put16(out, 1);
    put16(out, machine);
    put32(out, 1);
    // Three 64-bit fields, each written as two 32-bit halves.
    for (int i = 0; i < 3; ++i) put32(out, 0), put32(out, 0);  // entry, phoff, shoff
    put32(out, 0);                                             // flags
    put16(out, 64);
    put16(out, 0), put16(out, 0), put16(out, 64), put16(out, 0), put16(out, 0);
    return out;
  }
  std::map<std::string, uint32_t> secIndex;
  std::vector<OutSection> secs;
  for (const Section &s : sections) {
    // Index 0 belongs to the null section header, so the first section is 1. If a name occurs
    // twice, the later section is the one found by name.
    secIndex[s.name] = static_cast<uint32_t>(secs.size() + 1);
    secs.push_back({s.name, s.type, s.flags, s.align, s.entsize, 0, 0, s.data});
  }
  // Symbols: the null entry, the locals, then the globals.
  std::vector<const Symbol *> order;
  for (const Symbol &s : symbols)
    if (s.bind == kLocal) order.push_back(&s);
  // ELF wants the locals first and the index of the first non-local symbol in the sh_info of
  // .symtab. The null entry counts: with two locals this is 3.
  uint32_t firstGlobal = static_cast<uint32_t>(order.size() + 1);
  for (const Symbol &s : symbols)
    if (s.bind != kLocal) order.push_back(&s);
  // "undef" and "abs" are reserved words here, giving SHN_UNDEF and SHN_ABS, so a section with
  // such a name cannot be referred to.
  auto secOf = [&](const std::string &name) -> uint32_t {
    if (name.empty() || name == "undef") return 0;
    if (name == "abs") return 0xFFF1;
    auto it = secIndex.find(name);
    if (it == secIndex.end()) throw std::runtime_error("no section " + name);
    return it->second;
  };
  StrTab strtab;
  Bytes symtab(16, 0);
  for (const Symbol *s : order) {
    put32(symtab, strtab.add(s->name));
    put32(symtab, s->value);
    put32(symtab, s->size);
    // Binding in the high four bits, type in the low four: a global (1) function (2) gives 0x12.
    symtab.push_back(static_cast<uint8_t>((s->bind << 4) | s->type));
    symtab.push_back(s->other);
    put16(symtab, secOf(s->section));
  }
  // "#7" is taken as raw index 7 without a check against the table, so a relocation can name an
  // index that has no symbol. Otherwise a symbol name wins over a section name, and among equal
  // names the first in output order, so a local comes before a global.
  auto symIndex = [&](const std::string &name) -> uint32_t {
    if (!name.empty() && name[0] == '#') return number(name.substr(1));
    for (size_t i = 0; i < order.size(); ++i)
      if (!name.empty() && order[i]->name == name) return static_cast<uint32_t>(i + 1);
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i]->type == kSectionSym && order[i]->section == name)
        return static_cast<uint32_t>(i + 1);
    throw std::runtime_error("no symbol " + name);
  };
  uint32_t symtabIndex = 0;  // filled in below; relocation sections link to it
  // One relocation section for each pair of target and format, in order of first use; a section
  // may have both a .rel and a .rela.
  std::vector<std::pair<std::string, bool>> groups;
  for (const Reloc &r : relocs) {
    std::pair<std::string, bool> g{r.section, r.rela};
    bool seen = false;
    for (auto &x : groups) seen |= x == g;
    if (!seen) groups.push_back(g);
  }
  // With two sections and one group, the relocation section is 3, .symtab 4 and .strtab 5. The
  // relocation headers need the .symtab index before that section is added.
  uint32_t relocBase = static_cast<uint32_t>(secs.size() + 1);
  symtabIndex = relocBase + static_cast<uint32_t>(groups.size());
  for (const auto &[target, rela] : groups) {
    // Type 4 is SHT_RELA with 12-byte entries, 9 is SHT_REL with 8-byte ones. Flag 0x40,
    // SHF_INFO_LINK, says that sh_info holds a section index, here the section being relocated.
    OutSection rs{(rela ? ".rela" : ".rel") + target,
                  rela ? 4u : 9u,
                  0x40,
                  4,
                  rela ? 12u : 8u,
                  symtabIndex,
                  secOf(target),
                  {}};
    for (const Reloc &r : relocs) {
      if (r.section != target || r.rela != rela) continue;
      put32(rs.data, r.offset);
      // ELF32 r_info keeps the symbol above the low eight bits: symbol 3 with type 2 gives 0x302.
      put32(rs.data, (symIndex(r.symbol) << 8) | (r.type & 0xFF));
      if (rela) put32(rs.data, static_cast<uint32_t>(r.addend));
    }
    secs.push_back(rs);
  }
  secs.push_back({".symtab", kSymtab, 0, 4, symtabEntsize, symtabIndex + 1, firstGlobal, symtab});
  secs.push_back({".strtab", 3, 0, 1, 0, 0, 0, strtab.bytes});
  StrTab shstr;
  std::vector<uint32_t> names;
  for (const OutSection &s : secs) names.push_back(shstr.add(s.name));
  // The table's own name must go in before its bytes are copied into the section below, or the
  // copy would lack it.
  uint32_t shstrName = shstr.add(".shstrtab");
  secs.push_back({".shstrtab", 3, 0, 1, 0, 0, 0, {}});
  names.push_back(shstrName);
  secs.back().data = shstr.bytes;

  // Room for the ELF header, which is copied in last because it holds the offset of the section
  // headers.
  out.assign(52, 0);
  std::vector<uint32_t> offsets;
  for (const OutSection &s : secs) {
    pad(out, s.align ? s.align : 1);
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // A nobits section takes no space in the file, yet its header still reports the size of its
    // data.
    if (s.type != kNobits) out.insert(out.end(), s.data.begin(), s.data.end());
  }
  pad(out, 4);
  uint32_t shoff = static_cast<uint32_t>(out.size());
  out.resize(out.size() + 40, 0);  // the null section header
  for (size_t i = 0; i < secs.size(); ++i) {
    const OutSection &s = secs[i];
    put32(out, names[i]);
    put32(out, s.type);
    put32(out, s.flags);
    put32(out, 0);
    put32(out, offsets[i]);
    put32(out, static_cast<uint32_t>(s.data.size()));
    put32(out, s.link);
    put32(out, s.info);
    put32(out, s.align);
    put32(out, s.entsize);
  }
  Bytes ehdr = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
  ehdr.resize(16, 0);
  put16(ehdr, 1);  // ET_REL
  put16(ehdr, machine);
  put32(ehdr, 1);
  put32(ehdr, 0);
  put32(ehdr, 0);
  put32(ehdr, shoff);
  put32(ehdr, 0);
  put16(ehdr, 52);
  put16(ehdr, 0);
  put16(ehdr, 0);
  put16(ehdr, 40);
  // The count includes the null header, and .shstrtab is last: with six sections, the count is 7
  // and the name table's index 6.
  put16(ehdr, static_cast<uint32_t>(secs.size() + 1));
  put16(ehdr, static_cast<uint32_t>(secs.size()));
  std::copy(ehdr.begin(), ehdr.end(), out.begin());
  return out;
}

// The slash that ends a name takes one of the 16 columns, hence the limit of 15. The header is 60
// bytes; the 61st in the buffer is snprintf's terminator and is not copied. Members start at even
// offsets, so odd data gets a newline that the size field leaves out.
Bytes archive(const std::vector<std::pair<std::string, Bytes>> &members) {
  std::string head = "!<arch>\n";
  Bytes out(head.begin(), head.end());
  for (const auto &[name, data] : members) {
    if (name.size() > 15) throw std::runtime_error("member name too long: " + name);
    char hdr[61];
    std::snprintf(hdr, sizeof hdr, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", (name + "/").c_str(), "0",
                  "0", "0", "644", data.size());
    out.insert(out.end(), hdr, hdr + 60);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back('\n');
  }
  return out;
}

void writeFile(const std::string &path, const Bytes &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one check covers both opening
  // and writing.
  if (!f) throw std::runtime_error("cannot write " + path);
}

void writeText(const std::string &path, const std::string &text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

ScratchDir::ScratchDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/zeppa-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

Bytes readFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

// Splits at the first "=": "align=4" gives "align" and "4". A word without one gets an empty
// value, which is how a bare "rel" or an archive member without a file name comes through.
std::pair<std::string, std::string> keyValue(const std::string &word) {
  size_t eq = word.find('=');
  if (eq == std::string::npos) return {word, ""};
  return {word.substr(0, eq), word.substr(eq + 1)};
}

}  // namespace

// Reads one directive per line. An object is held in memory while its lines are read and written
// when the next object, archive or text line, or the end of the text, closes it. An archive can
// therefore pack objects described above it.
void buildFromDescription(const std::string &text, const std::string &dir) {
  std::istringstream in(text);
  std::string line;
  Object obj;
  std::string objPath;
  bool open = false;
  auto flush = [&] {
    if (open) writeFile(dir + "/" + objPath, obj.image());
    open = false;
    // Start afresh, so that the next object does not inherit sections, symbols or relocations.
    obj = Object{};
  };
  while (std::getline(in, line)) {
    // A "#" cuts off the rest of the line wherever it stands, even within a word.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ws(line);
    std::vector<std::string> w;
    for (std::string x; ws >> x;) w.push_back(x);
    if (w.empty()) continue;
    const std::string &kw = w[0];
    if (kw == "object") {
      flush();
      objPath = w.at(1);
      open = true;
      for (size_t i = 2; i < w.size(); ++i) {
        auto [k, v] = keyValue(w[i]);
        if (k == "class")
          obj.elfClass = static_cast<int>(number(v));
        else if (k == "symtab-entsize")
          obj.symtabEntsize = number(v);
        else
          throw std::runtime_error("unknown object option " + k);
      }
    } else if (kw == "section") {
      Section &s = obj.section(w.at(1));
      for (size_t i = 2; i < w.size(); ++i) {
        auto [k, v] = keyValue(w[i]);
        if (k == "type") {
          s.type = v == "progbits" ? kProgbits : v == "nobits" ? kNobits : number(v);
        } else if (k == "flags") {
          s.flags = 0;
          // Letters combine, "ax" giving kAlloc | kExec; other letters add nothing.
          for (char c : v) s.flags |= c == 'a' ? kAlloc : c == 'x' ? kExec : c == 'w' ? kWrite : 0;
        } else if (k == "align") {
          s.align = number(v);
        } else if (k == "entsize") {
          s.entsize = number(v);
        } else {
          throw std::runtime_error("unknown section option " + k);
        }
      }
    } else if (kw == "words" || kw == "bytes") {
      // Data goes to the section added last. With no section yet, the index wraps round to a huge
      // value and at() throws.
      Section &s = obj.sections.at(obj.sections.size() - 1);
      for (size_t i = 1; i < w.size(); ++i) {
        // Data is hexadecimal with or without "0x", unlike option values, which go through number.
        // "words 1234" appends 34 12, "bytes 12 34" appends 12 34.
        uint32_t v = static_cast<uint32_t>(std::stoul(w[i], nullptr, 16));
        if (kw == "words")
          s.words({static_cast<uint16_t>(v)});
        else
          s.data.push_back(static_cast<uint8_t>(v));
      }
    } else if (kw == "symbol") {
      Symbol s;
      // Splitting at blanks cannot yield an empty word, so "-" stands for no name.
      s.name = w.at(1) == "-" ? "" : w.at(1);
      for (size_t i = 2; i < w.size(); ++i) {
        auto [k, v] = keyValue(w[i]);
        if (k == "type") {
          s.type = v == "func"      ? kFunc
                   : v == "section" ? kSectionSym
                   : v == "object"  ? kObject
                                    : kNotype;
        } else if (k == "bind") {
          // Unlike an unknown option, an unknown binding does not throw but counts as global; an
          // unknown type above becomes kNotype.
          s.bind = v == "local" ? kLocal : v == "weak" ? kWeak : kGlobal;
        } else if (k == "sec") {
          s.section = v;
        } else if (k == "value") {
          s.value = number(v);
        } else if (k == "size") {
          s.size = number(v);
        } else if (k == "other") {
          s.other = static_cast<uint8_t>(number(v));
        } else {
          throw std::runtime_error("unknown symbol option " + k);
        }
      }
      obj.symbols.push_back(s);
    } else if (kw == "reloc") {
      Reloc r;
      r.section = w.at(1);
      r.offset = number(w.at(2));
      r.type = number(w.at(3));
      r.symbol = w.at(4);
      for (size_t i = 5; i < w.size(); ++i) {
        auto [k, v] = keyValue(w[i]);
        if (k == "addend")
          r.addend = static_cast<int32_t>(number(v));
        else if (k == "rel")
          r.rela = false;
        else
          throw std::runtime_error("unknown reloc option " + k);
      }
      obj.relocs.push_back(r);
    } else if (kw == "archive") {
      // Write the pending object first, since it may be one of the members read below.
      flush();
      std::vector<std::pair<std::string, Bytes>> members;
      for (size_t i = 2; i < w.size(); ++i) {
        // "name=file" stores the file under another member name; a bare name serves as both.
        auto [name, file] = keyValue(w[i]);
        members.emplace_back(name, readFile(dir + "/" + (file.empty() ? name : file)));
      }
      writeFile(dir + "/" + w.at(1), archive(members));
    } else if (kw == "text") {
      flush();
      std::string body;
      // The words are joined by single blanks, so runs of blanks in the description shrink to one.
      for (size_t i = 2; i < w.size(); ++i) body += (i > 2 ? " " : "") + w[i];
      body += "\n";
      writeFile(dir + "/" + w.at(1), Bytes(body.begin(), body.end()));
    } else {
      throw std::runtime_error("unknown line: " + line);
    }
  }
  // The last object has no following directive to close it.
  flush();
}

}  // namespace zepfx
