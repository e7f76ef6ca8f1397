// vcoff: the Vendrel COFF variant, identified, read into the debug model,
// dumped and written.  Every count, offset and length read from a file is
// checked against the file's size before it is used, so a damaged file gives
// a message and never a read outside a buffer or an allocation beyond the
// file.
#include "vcoff.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alert.h"
#include "encode.h"
#include "fileutils.h"
#include "formats.h"
#include "machine.h"
#include "model.h"
#include "msgids.h"
#include "segment.h"
#include "settings.h"
#include "stringcache.h"

namespace {

// The largest section count a file identified as vcoff has.
constexpr unsigned VCOFF_MAX_SECTIONS = 1000;
// Raw data is read and added in pieces of at most this many bytes.
constexpr uint64_t VCOFF_DATA_PIECE = 16384;

struct VcoffHeader {
  uint16_t magic = 0, nscns = 0, opthdr = 0, flags = 0;
  uint32_t timdat = 0, symptr = 0, nsyms = 0;
};

struct VcoffSection {
  uint8_t name[8] = {};
  uint32_t paddr = 0, size = 0, scnptr = 0, lnnoptr = 0, flags = 0;
  uint16_t nlnno = 0;
};

// The state of reading one file.
struct VcoffInput {
  FILE *in = nullptr;
  uint64_t fileSize = 0;
  VcoffHeader header;
  std::vector<uint8_t> strings;  // the whole string table, length field included, 0-ended
  std::vector<VcoffSection> sections;
};

bool read_at(FILE *in, uint64_t offset, void *buffer, size_t size) {
  if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, size, in) == size;
}

uint64_t file_size(FILE *in) {
  long here = std::ftell(in);
  std::fseek(in, 0, SEEK_END);
  long end = std::ftell(in);
  std::fseek(in, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// True when `size` bytes from `offset` lie inside the file; else error 3233.
bool fits(const VcoffInput &v, uint64_t offset, uint64_t size, const char *what) {
  if (offset <= v.fileSize && size <= v.fileSize - offset) return true;
  alert_msg(msg::of_bytes_runs_past_the_end, what, static_cast<unsigned long>(size));
  return false;
}

bool read_header(VcoffInput &v) {
  uint8_t b[20];
  if (!read_at(v.in, 0, b, sizeof b)) {
    alert_msg(msg::short_read_on_1037, "COFF header");
    return false;
  }
  VcoffHeader &h = v.header;
  h.magic = static_cast<uint16_t>(get16(b));
  h.nscns = static_cast<uint16_t>(get16(b + 2));
  h.timdat = static_cast<uint32_t>(get32(b + 4));
  h.symptr = static_cast<uint32_t>(get32(b + 8));
  h.nsyms = static_cast<uint32_t>(get32(b + 12));
  h.opthdr = static_cast<uint16_t>(get16(b + 16));
  h.flags = static_cast<uint16_t>(get16(b + 18));
  return true;
}

uint64_t string_table_offset(const VcoffHeader &h) {
  return uint64_t{h.symptr} + 20 * uint64_t{h.nsyms};
}

// Reads the string table after the symbol table; its length is bounded by
// the file so that a crafted length never allocates more than the file holds.
bool read_strings(VcoffInput &v) {
  uint64_t at = string_table_offset(v.header);
  uint8_t b[4];
  if (at > v.fileSize || !read_at(v.in, at, b, 4)) {
    alert_msg(msg::short_read_on_1037, "COFF string table size");
    return false;
  }
  uint64_t length = get32(b);
  if (length < 4) {
    alert_msg(msg::string_table_length_too_short);
    return false;
  }
  if (!fits(v, at, length, "COFF string table")) return false;
  v.strings.resize(length + 1);
  if (!read_at(v.in, at, v.strings.data(), length)) {
    alert_msg(msg::short_read_on_1037, "COFF string table");
    return false;
  }
  v.strings[length] = 0;  // a last string without its terminator still ends
  return true;
}

// The name of an 8-byte name field: inline, or from the string table when
// its first four bytes are zero.  An offset outside the table is error 3232
// and gives no name.
bool field_name(const VcoffInput &v, const uint8_t *field, const char *what, std::string &out) {
  if (get32(field) != 0) {
    out.assign(reinterpret_cast<const char *>(field),
               strnlen(reinterpret_cast<const char *>(field), 8));
    return true;
  }
  uint64_t offset = get32(field + 4);
  if (v.strings.empty() || offset >= v.strings.size() - 1) {
    alert_msg(msg::name_offset_0x_in_lies_outside, static_cast<unsigned long>(offset), what);
    return false;
  }
  out = reinterpret_cast<const char *>(v.strings.data() + offset);
  return true;
}

bool read_sections(VcoffInput &v) {
  uint64_t at = 20 + uint64_t{v.header.opthdr};
  uint64_t count = v.header.nscns;
  if (!fits(v, at, 40 * count, "COFF section header")) return false;
  v.sections.resize(count);
  for (VcoffSection &s : v.sections) {
    uint8_t b[40];
    if (!read_at(v.in, at, b, sizeof b)) {
      alert_msg(msg::short_read_on_1037, "COFF section header");
      return false;
    }
    std::memcpy(s.name, b, 8);
    s.paddr = static_cast<uint32_t>(get32(b + 8));
    s.size = static_cast<uint32_t>(get32(b + 16));
    s.scnptr = static_cast<uint32_t>(get32(b + 20));
    s.lnnoptr = static_cast<uint32_t>(get32(b + 28));
    s.nlnno = static_cast<uint16_t>(get16(b + 34));
    s.flags = static_cast<uint32_t>(get32(b + 36));
    at += 40;
  }
  return true;
}

// The unit (bytes per address) of a memory word width in bits.
uint32_t unit_of(uint32_t width) { return width == 0 ? 1 : (width + 7) / 8; }

}  // namespace

VcoffState vcoff_state;

bool vcoff_identify(FILE *in) {
  encode_state.byteOrder = 0;
  uint8_t b[20];
  if (std::fread(b, 1, sizeof b, in) != sizeof b) return false;
  return b[0] == 0x40 && b[1] == 0x12 && get16(b + 2) <= VCOFF_MAX_SECTIONS;
}

bool vcoff_read(FILE *in, const char *name) {
  (void)name;
  encode_state.byteOrder = 0;
  VcoffInput v;
  v.in = in;
  v.fileSize = file_size(in);
  if (!read_header(v)) return false;
  VcoffState &st = vcoff_state;
  if (v.header.opthdr == 18) {
    uint8_t b[18];
    if (!read_at(in, 20, b, sizeof b)) {
      alert_msg(msg::short_read_on_1037, "Vendrel optional header");
      return false;
    }
    st.processor = static_cast<uint32_t>(get32(b + 6));
    st.romWidth = static_cast<uint32_t>(get32(b + 10));
    st.ramWidth = static_cast<uint32_t>(get32(b + 14));
  } else {
    alert_msg(msg::unknown_optional_header);
  }
  if (st.romWidth == 0 || st.ramWidth == 0) alert_msg(msg::zero_bit_width_in_vendrel_optional);
  st.codeUnit = unit_of(st.romWidth);
  st.dataUnit = unit_of(st.ramWidth);

  if (!read_strings(v) || !read_sections(v)) return false;

  uint32_t number = 0;
  for (const VcoffSection &s : v.sections) {
    ++number;
    std::string sectionName;
    if (!field_name(v, s.name, "COFF section header", sectionName)) return false;
    DbgSegment seg;
    seg.number = number;
    seg.name = cache_string(sectionName.c_str());
    seg.linkAddress = seg.loadAddress = uint64_t{s.paddr} * st.codeUnit;
    seg.size = s.size;
    seg.space = 0;
    seg.delta = 1;
    add_segment(seg);
  }
  number = 0;
  for (const VcoffSection &s : v.sections) {
    ++number;
    if (s.flags & 0x80) continue;
    if (s.size && !fits(v, s.scnptr, s.size, "COFF data")) return false;
    std::vector<uint8_t> piece;
    for (uint64_t done = 0; done < s.size; done += piece.size()) {
      piece.resize(std::min<uint64_t>(VCOFF_DATA_PIECE, s.size - done));
      if (!read_at(in, s.scnptr + done, piece.data(), piece.size())) {
        alert_msg(msg::short_read_on_1037, "COFF data");
        return false;
      }
      add_data(uint64_t{s.paddr} * st.codeUnit + done, piece.size(), piece.data(), number);
    }
  }

  // Symbols.  The ".file" indices are kept in a table that grows with the
  // file (never more entries than the symbol table holds).
  if (!fits(v, v.header.symptr, 20 * uint64_t{v.header.nsyms}, "COFF symbol table")) return false;
  std::vector<std::pair<uint32_t, uint32_t>> fileIndex;  // entry index, file number
  uint32_t currentFile = 0;
  for (uint32_t i = 0; i < v.header.nsyms; ++i) {
    uint8_t b[20];
    if (!read_at(in, v.header.symptr + 20 * uint64_t{i}, b, sizeof b)) {
      alert_msg(msg::short_read_on_1037, "COFF symbol table");
      return false;
    }
    unsigned sclass = b[18];
    switch (sclass) {
      case 2:
      case 3:
      case 6: {
        std::string symbolName;
        if (!field_name(v, b, "COFF symbol table", symbolName)) return false;
        int16_t scnum = static_cast<int16_t>(get16(b + 12));
        DbgSymbol sym;
        sym.file = currentFile;
        sym.value = get32(b + 8);
        sym.segment = scnum < 0 ? 0 : static_cast<uint32_t>(scnum);
        sym.name = cache_string(symbolName.c_str());
        add_symbol(sym);
        break;
      }
      case 103: {
        // The file's name is the string its auxiliary entry points to; the
        // entry's own name is only ".file".
        std::string fileName;
        uint8_t aux[20];
        if (b[19] != 0 && i + 1 < v.header.nsyms &&
            read_at(in, v.header.symptr + 20 * (uint64_t{i} + 1), aux, sizeof aux)) {
          uint8_t field[8] = {};
          std::memcpy(field + 4, aux, 4);
          if (!field_name(v, field, "COFF symbol table", fileName)) return false;
        } else if (!field_name(v, b, "COFF symbol table", fileName)) {
          return false;
        }
        currentFile = add_file(cache_string(fileName.c_str()));
        fileIndex.emplace_back(i, currentFile);
        break;
      }
      case 0:
      case 1:
      case 8:
      case 10:
      case 11:
      case 12:
      case 13:
      case 15:
      case 16:
      case 17:
      case 18:
      case 19:
      case 100:
      case 101:
      case 102:
      case 107:
      case 108:
      case 109:
        break;
      default:
        alert_msg(msg::unknown_symbol_class, static_cast<int>(sclass));
        break;
    }
  }

  for (const VcoffSection &s : v.sections) {
    if (s.nlnno == 0) continue;
    if (!fits(v, s.lnnoptr, 16 * uint64_t{s.nlnno}, "COFF line number")) return false;
    for (unsigned k = 0; k < s.nlnno; ++k) {
      uint8_t b[16];
      if (!read_at(in, s.lnnoptr + 16 * uint64_t{k}, b, sizeof b)) {
        alert_msg(msg::short_read_on_1037, "COFF line number");
        return false;
      }
      uint64_t line = get16(b + 4);
      uint64_t paddr = get32(b + 6);
      if (line == 0) {
        currentFile = 0;
        for (const auto &[index, file] : fileIndex)
          if (index == paddr) {
            currentFile = file;
            break;
          }
        continue;
      }
      DbgLine rec;
      rec.file = currentFile;
      rec.line = line;
      rec.address = paddr;
      add_line(rec);
    }
  }
  return true;
}

// Writer.

namespace {

struct VcoffWriter {
  FILE *out = nullptr;
  const char *name = nullptr;
  std::vector<std::vector<uint8_t>> sections;  // 40-byte headers
  std::vector<const DbgData *> blocks;         // the data block of each data-block section
  uint32_t firstBlockSection = 0;              // 1-based number of the first data-block section
  std::vector<std::vector<uint8_t>> symbols;   // 20-byte entries
  std::vector<std::string> strings;
  uint64_t stringSize = 0;
  UniqueNameTable sectionNames;
};
VcoffWriter *vcoff_writer = nullptr;

void put_bytes(VcoffWriter &w, const void *bytes, size_t size) {
  if (size && std::fwrite(bytes, 1, size, w.out) != size) alert_fatal(msg::write_error_on, w.name);
}

// The offset of a name in the string table; a name is stored once.
uint32_t string_offset(VcoffWriter &w, const std::string &text) {
  uint64_t offset = 4;
  for (const std::string &s : w.strings) {
    if (s == text) return static_cast<uint32_t>(offset);
    offset += s.size() + 1;
  }
  w.strings.push_back(text);
  w.stringSize += text.size() + 1;
  return static_cast<uint32_t>(offset);
}

// An 8-byte name field: inline up to 8 characters, else a string offset.
void put_name(VcoffWriter &w, uint8_t *field, const char *text) {
  size_t n = std::strlen(text);
  if (n <= 8) {
    std::memcpy(field, text, n);
  } else {
    put32(field, 0);
    put32(field + 4, string_offset(w, text));
  }
}

std::vector<uint8_t> &add_section(VcoffWriter &w, const char *text, uint32_t paddr, uint64_t size,
                                  uint32_t flags) {
  std::vector<uint8_t> &s = w.sections.emplace_back(40, 0);
  put_name(w, s.data(), text);
  put32(s.data() + 8, paddr);
  put32(s.data() + 16, size);
  put32(s.data() + 36, flags);
  return s;
}

uint32_t add_entry(VcoffWriter &w, const char *text, uint32_t value, uint16_t scnum, uint32_t type,
                   uint8_t sclass, uint8_t numaux) {
  std::vector<uint8_t> &e = w.symbols.emplace_back(20, 0);
  put_name(w, e.data(), text);
  put32(e.data() + 8, value);
  put16(e.data() + 12, scnum);
  put32(e.data() + 14, type);
  e[18] = sclass;
  e[19] = numaux;
  return static_cast<uint32_t>(w.symbols.size() - 1);
}

// The widths of the processor named by -P (fatal 600 when it cannot be
// told).
void decide_widths() {
  const char *processor = tarv_settings.processor;
  if (!processor || !*processor) alert_fatal(msg::no_chip_arch_given_for_coff);
  const auto &words = tarv_settings.processorWords;
  VcoffState &st = vcoff_state;
  st.processor = 0;
  if (!words.empty() && *words[0]) {
    char *end = nullptr;
    unsigned long id = std::strtoul(words[0], &end, 16);
    if (*end || id > 0xFFFFFFFFul) alert_fatal(msg::no_chip_arch_given_for_coff);
    st.processor = static_cast<uint32_t>(id);
  }
  st.codeUnit = 1;
  st.dataUnit = 1;
  st.romWidth = 8;
  st.ramWidth = 8;
  const char *second = words.size() > 1 ? words[1] : nullptr;
  if (second && std::strlen(second) > 4 && std::strncmp(second, "KOR", 3) == 0) {
    char *end = nullptr;
    long width = std::strtol(second + 3, &end, 10);
    if (*end) alert_fatal(msg::no_chip_arch_given_for_coff);
    if (width == 12 || width == 14 || width == 16) {
      st.codeUnit = 2;
      st.romWidth = static_cast<uint32_t>(width);
    } else if (width != 18) {
      alert_fatal(msg::no_chip_arch_given_for_coff);
    }
  } else if (processor[1] != '8') {
    st.codeUnit = 2;
    st.romWidth = 0;
  }
}

// The symbol flag the writer sets once a symbol is written.
constexpr uint32_t VCOFF_SYM_EMITTED = 8;

// A name for an entry that has none: ".u" and a count over the whole run.
const char *vcoff_generated_name() {
  static unsigned counter = 0;
  return cache_string((".u" + std::to_string(counter++)).c_str());
}

bool is_asm_source(const char *fileName) { return fileName && fileid_is_asm_fid(fileid(fileName)); }

}  // namespace

uint32_t vcoff_section_number(uint64_t address, uint32_t segment) {
  const VcoffState &st = vcoff_state;
  const auto &segs = dbg_segments.segments;
  if (segment_in_data_space(segment)) {
    uint32_t position = segment_for_address(address, segment, st.dataUnit);
    uint32_t section = 1;
    for (uint32_t i = 0; i < segs.size() && i < position; ++i)
      if (!segment_in_code_space(segs[i].get())) ++section;
    return section;
  }
  if (vcoff_writer) {
    uint64_t byte = address * st.codeUnit;
    for (size_t i = 0; i < vcoff_writer->blocks.size(); ++i) {
      const DbgData *d = vcoff_writer->blocks[i];
      if (byte >= d->address && byte - d->address < d->da_len)
        return vcoff_writer->firstBlockSection + static_cast<uint32_t>(i);
    }
  }
  return segment + 1;
}

bool vcoff_write(FILE *out, const char *name) {
  decide_widths();
  VcoffState &st = vcoff_state;
  encode_state.byteOrder = 0;
  VcoffWriter w;
  w.out = out;
  w.name = name;
  vcoff_writer = &w;

  uint8_t opt[18] = {};
  put16(opt, 5000);
  put32(opt + 2, 22900);
  put32(opt + 6, st.processor);
  put32(opt + 10, st.romWidth);
  put32(opt + 14, st.ramWidth);
  if (std::fseek(out, 20, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  put_bytes(w, opt, sizeof opt);

  add_section(w, "ABS", 0, 0, 0x1000);
  for (const auto &seg : dbg_segments.segments) {
    if (segment_in_code_space(seg.get())) continue;
    const char *text = seg->name && *seg->name ? seg->name : vcoff_generated_name();
    add_section(w, unique_name(&w.sectionNames, text),
                static_cast<uint32_t>(seg->linkAddress / st.dataUnit), seg->size, 0x80);
  }
  w.firstBlockSection = static_cast<uint32_t>(w.sections.size() + 1);
  for (const auto &d : dbg_segments.data) w.blocks.push_back(d.get());
  uint64_t offset = 38 + 40 * uint64_t{static_cast<uint32_t>(w.sections.size() + w.blocks.size())};
  if (std::fseek(out, static_cast<long>(offset), SEEK_SET) != 0)
    alert_fatal(msg::write_error_on, name);
  for (const DbgData *d : w.blocks) {
    const DbgSegment *seg = d->da_seg ? segment_by_number(d->da_seg) : nullptr;
    const char *text = seg && seg->name ? seg->name : "text";
    std::vector<uint8_t> &s =
        add_section(w, unique_name(&w.sectionNames, text),
                    static_cast<uint32_t>(d->address / st.codeUnit), d->da_len, 0x20);
    put32(s.data() + 20, offset);
    put_bytes(w, d->bytes.data(), d->bytes.size());
    offset += d->bytes.size();
  }

  // Labels of every symbol not listed as a local.
  for (const auto &file : dbg_model.files)
    for (const DbgSymbol *sym : file->symbols) {
      if (sym->flags & (DBG_SYM_LOCAL | VCOFF_SYM_EMITTED)) continue;
      const char *text = sym->name ? sym->name : "";
      if (tarv_settings.stripUnderscore && text[0] == '_') ++text;
      add_entry(w, text, static_cast<uint32_t>(sym->value), 0, 0, 6, 0);
    }
  // The assembly sources with line records, each a ".file" entry.
  // The ".file" index of each such file is kept here and not in the file
  // record, whose number other outputs of the run still use.
  std::vector<std::pair<DbgFile *, uint32_t>> asmFiles;
  for (const auto &file : dbg_model.files) {
    if (file->lines.empty() || !is_asm_source(file->name)) continue;
    std::string path = file->name;
    for (char &c : path)
      if (c == '/') c = '\\';
    uint32_t index = add_entry(w, ".file", 0, 0xFFFE, 0, 103, 1);
    std::vector<uint8_t> &aux = w.symbols.emplace_back(20, 0);
    put32(aux.data(), string_offset(w, path));
    add_entry(w, ".eof", 0, 0xFFFE, 0, 107, 0);
    asmFiles.emplace_back(file.get(), index);
  }

  // Line entries of the assembly sources, per data-block section.
  const MachineDescriptor *machine = machine_state.selected
                                         ? machine_state.selected
                                         : machine_for_processor(tarv_settings.processor);
  for (size_t i = 0; i < w.blocks.size(); ++i) {
    uint32_t section = w.firstBlockSection + static_cast<uint32_t>(i);
    std::vector<uint8_t> &s = w.sections[section - 1];
    uint32_t count = 0;
    uint64_t start = offset;
    for (const auto &[file, index] : asmFiles) {
      if (!machine) break;
      uint32_t step = machine->minInstWidth ? machine->minInstWidth : 1;
      for (const DbgLine *line : file->lines) {
        if (line->address == 0 || vcoff_section_number(line->address, line->segment) != section)
          continue;
        uint64_t end = std::max(line->endAddress, line->address);
        for (uint64_t a = line->address; a <= end; a += step) {
          uint8_t e[16] = {};
          put32(e, index);
          put16(e + 4, line->line);
          put32(e + 6, a);
          put_bytes(w, e, sizeof e);
          ++count;
        }
      }
    }
    put32(s.data() + 28, count ? start : 0);
    put16(s.data() + 34, std::min<uint32_t>(count, 0xFFFF));
    offset += 16 * uint64_t{count};
  }

  uint64_t symptr = offset;
  for (const auto &e : w.symbols) put_bytes(w, e.data(), e.size());
  uint8_t length[4];
  put32(length, w.stringSize + 4);
  put_bytes(w, length, 4);
  for (const std::string &text : w.strings) put_bytes(w, text.c_str(), text.size() + 1);

  uint8_t header[20] = {0x40, 0x12};
  put16(header + 2, w.sections.size());
  put32(header + 4, static_cast<uint64_t>(std::time(nullptr)));
  put32(header + 8, symptr);
  put32(header + 12, w.symbols.size());
  put16(header + 16, 18);
  put16(header + 18, 2);
  if (std::fseek(out, 0, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  put_bytes(w, header, sizeof header);
  if (std::fseek(out, 38, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  for (const auto &s : w.sections) put_bytes(w, s.data(), s.size());
  vcoff_writer = nullptr;
  return true;
}
