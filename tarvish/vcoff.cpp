// vcoff: the Vendrel COFF variant, identified, read into the debug model,
// dumped and written.  Every count, offset and length read from a file is
// checked against the file's size before it is used, so a damaged file gives
// a message and never a read outside a buffer or an allocation beyond the
// file.
#include "vcoff.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "encode.h"
#include "fileutils.h"
#include "formats.h"
#include "machine.h"
#include "model.h"
#include "msgids.h"
#include "sdb.h"
#include "segment.h"
#include "settings.h"
#include "stringcache.h"

namespace {

// The largest section count a file identified as vcoff has.
constexpr unsigned VCOFF_MAX_SECTIONS = 1000;
// Raw data is read and added in pieces of at most this many bytes.
constexpr uint64_t VCOFF_DATA_PIECE = 16384;

// The 20-byte file header in decoded form. The members are grouped by width and not in file order;
// read_header holds the byte offsets.
struct VcoffHeader {
  uint16_t magic = 0, nscns = 0, opthdr = 0, flags = 0;
  uint32_t timdat = 0, symptr = 0, nsyms = 0;
};

// One 40-byte section header in decoded form. name is the raw field, perhaps without a terminator
// or holding a string table offset, so it has to go through field_name. paddr counts target
// addresses, while size counts bytes.
struct VcoffSection {
  uint8_t name[8] = {};
  uint32_t paddr = 0, size = 0, scnptr = 0, relptr = 0, lnnoptr = 0, flags = 0;
  uint16_t nreloc = 0, nlnno = 0;
};

// The state of reading one file.
struct VcoffInput {
  FILE *in = nullptr;
  // The limit that fits() tests against; it must be set before the string table or the sections
  // are read.
  uint64_t fileSize = 0;
  VcoffHeader header;
  std::vector<uint8_t> strings;  // the whole string table, length field included, 0-ended
  std::vector<VcoffSection> sections;
};

// Offsets are absolute and each call seeks first, so calls may come in any order. A failed seek
// and a short read both give false, and the message is left to the caller.
bool read_at(FILE *in, uint64_t offset, void *buffer, size_t size) {
  if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, size, in) == size;
}

// Puts the stream back where it was. When the position cannot be told the result is 0, and fits()
// then rejects every range that is not empty.
uint64_t file_size(FILE *in) {
  long here = std::ftell(in);
  std::fseek(in, 0, SEEK_END);
  long end = std::ftell(in);
  std::fseek(in, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// True when `size` bytes from `offset` lie inside the file; else error 3233.
bool fits(const VcoffInput &v, uint64_t offset, uint64_t size, const char *what) {
  // Written as a subtraction because offset + size could wrap. The first test makes sure that
  // fileSize - offset does not go below zero. In a file of 100 bytes, offset 60 with size 40
  // passes and size 41 fails.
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

// The string table follows the last 20-byte symbol entry directly: symptr 1000 with 3 entries
// gives 1060. Both operands are widened first, because 20 times a 32-bit count does not fit in 32
// bits.
uint64_t string_table_offset(const VcoffHeader &h) {
  return uint64_t{h.symptr} + 20 * uint64_t{h.nsyms};
}

// Reads the string table after the symbol table; its length is bounded by
// the file so that a crafted length never allocates more than the file holds.
bool read_strings(VcoffInput &v) {
  uint64_t at = string_table_offset(v.header);
  uint8_t b[4];
  // The bound is tested before the seek, since the computed offset can be far larger than the
  // file.
  if (at > v.fileSize || !read_at(v.in, at, b, 4)) {
    alert_msg(msg::short_read_on_1037, "COFF string table size");
    return false;
  }
  uint64_t length = get32(b);
  // The stored length includes its own four bytes, so 4 means a table without strings.
  if (length < 4) {
    alert_msg(msg::string_table_length_too_short);
    return false;
  }
  if (!fits(v, at, length, "COFF string table")) return false;
  // One byte more than the file holds, for the closing 0. strings.size() - 1 is therefore the
  // table's length, and both field_name and vcoff_dump count on that.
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
    // An inline name of exactly eight characters fills the field and has no terminator, so the
    // length is limited to 8.
    out.assign(reinterpret_cast<const char *>(field),
               strnlen(reinterpret_cast<const char *>(field), 8));
    return true;
  }
  uint64_t offset = get32(field + 4);
  // The vector is one byte longer than the table, hence the - 1: a table of 20 bytes accepts
  // offsets 0 to 19. read_strings has to run before any name in the table can be resolved.
  if (v.strings.empty() || offset >= v.strings.size() - 1) {
    alert_msg(msg::name_offset_0x_in_lies_outside, static_cast<unsigned long>(offset), what);
    return false;
  }
  out = reinterpret_cast<const char *>(v.strings.data() + offset);
  return true;
}

bool read_sections(VcoffInput &v) {
  // The headers start behind the optional header, whatever its length, so an optional header of an
  // unknown kind is stepped over. The whole range is checked before the vector is sized.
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
    // Bytes 12 to 15 of the header are not read. The other fields are taken by offset, and
    // add_section and vcoff_write fill the same offsets when writing.
    s.paddr = static_cast<uint32_t>(get32(b + 8));
    s.size = static_cast<uint32_t>(get32(b + 16));
    s.scnptr = static_cast<uint32_t>(get32(b + 20));
    s.relptr = static_cast<uint32_t>(get32(b + 24));
    s.nreloc = static_cast<uint16_t>(get16(b + 32));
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

// Processor, widths and units of the current file. vcoff_read sets them from the optional header,
// decide_widths from the processor setting, and vcoff_section_number works with whichever was set
// last.
VcoffState vcoff_state;

// Reads 20 bytes from the current position and does not go back. The two magic bytes and a section
// count of at most 1000 decide; a short file gives false without a message.
bool vcoff_identify(FILE *in) {
  encode_state.byteOrder = 0;
  uint8_t b[20];
  if (std::fread(b, 1, sizeof b, in) != sizeof b) return false;
  return b[0] == 0x40 && b[1] == 0x12 && get16(b + 2) <= VCOFF_MAX_SECTIONS;
}

// The order of the steps matters: the units are needed to turn section addresses into byte
// addresses, the string table for every long name, and the file entries of the symbol table for
// the line records. On an error it returns false, and what was added to the model up to then is
// not taken back here.
bool vcoff_read(FILE *in, const char *name) {
  (void)name;
  encode_state.byteOrder = 0;
  VcoffInput v;
  v.in = in;
  v.fileSize = file_size(in);
  if (!read_header(v)) return false;
  VcoffState &st = vcoff_state;
  // The widths are read from an optional header of exactly 18 bytes. With any other length there
  // is a message and vcoff_state keeps the widths it already had.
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
  // Widths are rounded up to whole bytes: 8 gives 1, 12 gives (12 + 7) / 8 = 2, 16 gives 2. A
  // width of 0 has been reported just above and counts as one byte.
  st.codeUnit = unit_of(st.romWidth);
  st.dataUnit = unit_of(st.ramWidth);

  if (!read_strings(v) || !read_sections(v)) return false;

  uint32_t number = 0;
  // Segments are numbered from 1 in header order. Symbols give their section by the same number,
  // so a positive section number serves directly as the segment number.
  for (const VcoffSection &s : v.sections) {
    ++number;
    std::string sectionName;
    if (!field_name(v, s.name, "COFF section header", sectionName)) return false;
    DbgSegment seg;
    seg.number = number;
    seg.name = cache_string(sectionName.c_str());
    // paddr counts addresses and the model's segments count bytes: with a code unit of 2, address
    // 0x100 becomes 0x200.
    seg.linkAddress = seg.loadAddress = uint64_t{s.paddr} * st.codeUnit;
    seg.size = s.size;
    seg.space = 0;
    seg.delta = 1;
    add_segment(seg);
  }
  number = 0;
  for (const VcoffSection &s : v.sections) {
    ++number;
    // Flag 0x80, which the dump calls "bss", marks a section whose contents are not in the file.
    // vcoff_write sets it on the data segments.
    if (s.flags & 0x80) continue;
    // The range is checked once for the whole section, so the pieces below stay inside the file.
    // An empty section is not checked, because its file pointer is not used.
    if (s.size && !fits(v, s.scnptr, s.size, "COFF data")) return false;
    std::vector<uint8_t> piece;
    // A section of 40000 bytes is added as pieces of 16384, 16384 and 7232 bytes. Each piece has
    // at least one byte while done is below the size, so the loop ends.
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
  // Line records name their source by the index of its symbol entry, so the index has to be kept
  // beside the number that add_file returns.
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
        // Section numbers are signed: 0xFFFE, which the writer uses for ".file" and ".eof", is -2.
        // Negative numbers become segment 0.
        int16_t scnum = static_cast<int16_t>(get16(b + 12));
        DbgSymbol sym;
        // A symbol belongs to the latest ".file" entry before it, or to file 0 when there has been
        // none.
        sym.file = currentFile;
        // Symbol values and line addresses are stored as they stand, not multiplied by the code
        // unit as the segment and data addresses are.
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
          // The auxiliary entry holds a bare string table offset. Placing it behind four zero
          // bytes makes it look like a name field of the long form, so field_name can check and
          // resolve it.
          uint8_t field[8] = {};
          std::memcpy(field + 4, aux, 4);
          if (!field_name(v, field, "COFF symbol table", fileName)) return false;
        } else if (!field_name(v, b, "COFF symbol table", fileName)) {
          return false;
        }
        // From here on symbols are assigned to this file, until the next ".file" entry.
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
        // An unknown class gives a message and reading goes on; the classes listed above are
        // passed over without one.
        alert_msg(msg::unknown_symbol_class, static_cast<int>(sclass));
        break;
    }
  }

  for (const VcoffSection &s : v.sections) {
    if (s.nlnno == 0) continue;
    // The whole table of 16-byte records is checked before the first one is read.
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

// Dump.

namespace {

// Indexed by bit number from 0. Bits without a name have their value as text, which keeps the
// later names at the right index: the last one belongs to bit 12.
const char *const header_flag_names[] = {"Stripped",
                                         "Executable",
                                         "No lines",
                                         "No locals",
                                         "0x10",
                                         "0x20",
                                         "0x40",
                                         "16 bit little endian",
                                         "32 bit little endian",
                                         "32 bit big endian",
                                         "0x400",
                                         "0x800",
                                         "New style syms"};

// Bits 1..16 of a section's flags.
const char *const section_flag_names[] = {"noload", "group",    "padding",     "group end",
                                          "text",   "data",     "bss",         "romdata",
                                          "0x200",  "0x400",    "0x800",       "absolute",
                                          "shared", "overlaid", "access bank", "activation record"};

// The storage class codes have gaps, so class_names is searched by value and not indexed; its
// order has no effect.
struct ClassName {
  uint8_t sclass;
  const char *name;
};
const ClassName class_names[] = {
    {255, "physical end of function"},
    {0, "null class"},
    {1, "automatic variable"},
    {2, "external symbol"},
    {3, "static"},
    {4, "register variable"},
    {5, "external definition"},
    {6, "label"},
    {7, "undefined label"},
    {8, "member of structure"},
    {9, "function argument"},
    {10, "structure tag"},
    {11, "member of union"},
    {12, "union tag"},
    {13, "type definition"},
    {14, "undefined static"},
    {15, "enumeration tag"},
    {16, "member of enumeration"},
    {17, "register parameter"},
    {18, "bit field"},
    {19, "auto argument"},
    {20, "dummy entry (end of block)"},
    {100, ".bb or .eb"},
    {101, ".bf or .ef"},
    {102, "end of structure"},
    {103, "file name"},
    {104, "line # reformatted as symbol table entry"},
    {105, "duplicate tag"},
    {106, "ext symbol in dmert public lib"},
    {107, "end of file"},
    {108, "absolute listing toggle"},
    {109, "section"},
    {127, "weak symbol (GNU)"},
};

// The position in basic_types is the type code, so entries cannot be moved or left out.
struct BasicType {
  const char *name;
  uint32_t size;
};
// Basic COFF types by code, with the sizes the dump assumes; struct, union
// and enum take their size from the auxiliary entry.
const BasicType basic_types[] = {
    {"null", 0},   {"void", 0},   {"char", 1},   {"short", 2}, {"int", 2},    {"long", 4},
    {"float", 3},  {"double", 4}, {"struct", 0}, {"union", 0}, {"enum", 0},   {"moe", 0},
    {"uchar", 1},  {"ushort", 2}, {"uint", 2},   {"ulong", 4}, {"lngdbl", 8}, {"slong", 3},
    {"uslong", 3}, {"llong", 8},  {"ullong", 8}};
// The last index of basic_types. It guards each access to that table and has to change together
// with it.
constexpr uint32_t COFF_MAX_BASIC = 20;

// Codes 8, 9 and 10 are struct, union and enum, whose size is 0 in the table.
bool is_aggregate(uint32_t basic) { return basic >= 8 && basic <= 10; }

// The outermost derivation of a type, and the type with it removed.
uint32_t outer_derivation(uint32_t type) { return (type >> 5) & 7; }
// A type has its basic code in the low five bits, then groups of three bits, with the outermost
// derivation in the lowest group. 0x324 is a pointer (1) to an array (3) of int (4); removing the
// pointer gives 4 | (3 << 5) = 0x64, an array of int.
uint32_t strip_derivation(uint32_t type) { return (type & 0x1F) | ((type >> 8) << 5); }

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The result holds at most 511 characters; vsnprintf cuts longer text and still terminates it.
std::string format(const char *fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// The size of one object of a type (the element size of the dump): a
// pointer is 2 bytes, an aggregate as its auxiliary entry says.
uint32_t type_size(uint32_t type, const uint8_t *aux) {
  // Only the outermost derivation is looked at, so a pointer is 2 whatever it points to. A
  // function or array falls through to the size of its basic type, and the dump works out array
  // sizes itself.
  if (outer_derivation(type) == 1) return 2;
  uint32_t basic = type & 0x1F;
  if (is_aggregate(basic)) return aux ? static_cast<uint32_t>(get16(aux + 6)) : 0;
  return basic <= COFF_MAX_BASIC ? basic_types[basic].size : 0;
}

// The readable text of a type: one piece per derivation, outermost first,
// then the basic type.
std::string vcoff_type_text(uint32_t type, const uint8_t *aux) {
  std::string text;
  // Counts the array derivations met so far. The auxiliary entry has room for four dimensions, at
  // bytes 8 to 15, so a fifth is shown as "[]".
  unsigned dimension = 0;
  // Takes one derivation off per round and ends when none is left. Type 0x324 with a first
  // dimension of 5 gives "pointer to array [5] of int".
  for (uint32_t t = type; outer_derivation(t) != 0; t = strip_derivation(t)) {
    switch (outer_derivation(t)) {
      case 1:
        text += "pointer to ";
        break;
      case 2:
        text += "function ";
        if (aux)
          text += format("[lineptr %lX, endndx %ld] ", static_cast<unsigned long>(get32(aux + 8)),
                         static_cast<long>(static_cast<int32_t>(get32(aux + 12))));
        text += "returning ";
        break;
      case 3:
        text += "array ";
        if (aux && dimension < 4)
          text += format("[%u] of ", static_cast<unsigned>(get16(aux + 8 + 2 * dimension++)));
        else
          text += "[] of ";
        break;
      default:
        text += format("derived 0x%X ", static_cast<unsigned>(outer_derivation(t)));
        break;
    }
  }
  uint32_t basic = type & 0x1F;
  // Five bits can hold codes up to 31, but the table ends at 20; higher codes are shown as
  // numbers.
  if (basic > COFF_MAX_BASIC) return text + format("type 0x%lX", static_cast<unsigned long>(basic));
  text += basic_types[basic].name;
  if (is_aggregate(basic) && aux) text += format(" [%lu]", static_cast<unsigned long>(get32(aux)));
  return text;
}

// The result is either a text from the table or the caller's own buffer, so it must not be used
// after that buffer is gone.
const char *class_name(unsigned sclass, char (&unknown)[32]) {
  for (const ClassName &c : class_names)
    if (c.sclass == sclass) return c.name;
  std::snprintf(unknown, sizeof unknown, "??Unknown (%u)", sclass);
  return unknown;
}

}  // namespace

// Prints straight from the file and leaves the debug model and vcoff_state alone. Verbosity 0
// stops after the headers and the string table's size, 1 adds symbols and line numbers, and 2 adds
// file pointers, flag names and the strings themselves. On damage it returns false after what was
// already printed.
bool vcoff_dump(FILE *in) {
  FILE *out = stdout;
  const unsigned verbosity = tarv_settings.verbosity;
  encode_state.byteOrder = 0;
  VcoffInput v;
  v.in = in;
  v.fileSize = file_size(in);
  if (!read_header(v)) return false;
  const VcoffHeader &h = v.header;

  std::time_t stamp = static_cast<std::time_t>(h.timdat);
  std::tm local{};
  // The fallback ends in a newline just as the strftime format does, because the header text goes
  // on with a tab straight after the date.
  char date[64] = "?\n";
  if (localtime_r(&stamp, &local))
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
  std::fprintf(out,
               "COFF header:\n\tMagic:\t\t0x%X\n\tSections:\t%u\n\tDated:\t\t%s\tSymptr:\t\t0x%lX\n"
               "\tNsyms:\t\t%ld\n\tOpthdr:\t\t%u\n\tFlags:\t\t0x%X",
               h.magic, h.nscns, date, static_cast<unsigned long>(h.symptr),
               static_cast<long>(h.nsyms), h.opthdr, h.flags);
  for (unsigned bit = 0; bit < std::size(header_flag_names); ++bit)
    if (h.flags & (1u << bit)) std::fprintf(out, " %s", header_flag_names[bit]);
  std::fprintf(out, "\n\n");

  if (h.opthdr != 0) {
    // A different length is reported and the dump goes on, since read_sections finds the section
    // headers from the length alone.
    if (h.opthdr != 18) {
      alert_msg(msg::bad_optional_header_length_0x_expected, "optional", 18u);
    } else {
      uint8_t b[18];
      if (!read_at(in, 20, b, sizeof b)) {
        alert_msg(msg::short_read_on_1037, "optional header");
        return false;
      }
      unsigned magic = static_cast<unsigned>(get16(b));
      uint32_t version = static_cast<uint32_t>(get32(b + 2));
      std::fprintf(out, "Optional header:\n\tMagic:\t\t0x%X", magic);
      if (magic >= 5000 && magic <= 5999) std::fprintf(out, " (MORVEN Software)");
      std::fprintf(
          out, "\n\tVersion:\t%ld\n\tProcessor:\t0x%lX\n\tROM width:\t%lu\n\tRAM width:\t%lu\n",
          static_cast<long>(static_cast<int32_t>(version)),
          static_cast<unsigned long>(get32(b + 6)), static_cast<unsigned long>(get32(b + 10)),
          static_cast<unsigned long>(get32(b + 14)));
      if (version != 22900) alert_msg(msg::version_mismatch_0x_expected, 22900u);
    }
    std::fprintf(out, "\n");
  }

  if (!read_strings(v) || !read_sections(v)) return false;
  // Filled in header order, so section number n of a symbol is found at index n - 1.
  std::vector<std::string> sectionNames;
  for (size_t i = 0; i < v.sections.size(); ++i) {
    const VcoffSection &s = v.sections[i];
    std::string text;
    if (!field_name(v, s.name, "COFF section header", text)) return false;
    sectionNames.push_back(text);
    std::fprintf(out, "Section %d: %s: @%lX", static_cast<int>(i), text.c_str(),
                 static_cast<unsigned long>(s.paddr));
    if (verbosity >= 2)
      std::fprintf(out, " scnptr 0x%lX relptr 0x%lX lnnoptr 0x%lX",
                   static_cast<unsigned long>(s.scnptr), static_cast<unsigned long>(s.relptr),
                   static_cast<unsigned long>(s.lnnoptr));
    std::fprintf(out, " size 0x%lX lines %u relocs %u flags 0x%lX",
                 static_cast<unsigned long>(s.size), s.nlnno, s.nreloc,
                 static_cast<unsigned long>(s.flags));
    if (verbosity >= 2) {
      bool first = true;
      // Bit 0 has no name, hence bit - 1 as the index. Flags 0x20 have bit 5 set, which is name 4,
      // and print " ( text )". first chooses between the opening bracket and a comma, and tells
      // whether a closing bracket is needed.
      for (unsigned bit = 16; bit >= 1; --bit) {
        if (!(s.flags & (1u << bit))) continue;
        std::fprintf(out, first ? " ( %s" : ", %s", section_flag_names[bit - 1]);
        first = false;
      }
      if (!first) std::fprintf(out, " )");
    }
    std::fprintf(out, "\n");
  }

  // The vector holds one added 0 byte that is not part of the table.
  uint64_t length = v.strings.size() - 1;
  std::fprintf(out, "\nString table: %ld bytes, file offset 0x%lX\n", static_cast<long>(length),
               static_cast<unsigned long>(string_table_offset(h)));
  if (verbosity >= 2)
    for (uint64_t at = 4; at < length;) {
      // Starting at 4 steps over the length field. The added 0 stops strlen for a last string
      // without a terminator, and an empty string still moves the position by one.
      const char *text = reinterpret_cast<const char *>(v.strings.data() + at);
      std::fprintf(out, "%5d:\t%s\n", static_cast<int>(at), text);
      at += std::strlen(text) + 1;
    }
  std::fprintf(out, "\n");

  if (verbosity == 0) {
    std::fprintf(out, "\n");
    return true;
  }

  if (!fits(v, h.symptr, 20 * uint64_t{h.nsyms}, "COFF symbol table")) return false;
  // The whole table is held in memory so that an auxiliary entry can be reached as the 20 bytes
  // after its symbol. The size was checked against the file first.
  std::vector<uint8_t> table(20 * size_t{h.nsyms});
  if (h.nsyms && !read_at(in, h.symptr, table.data(), table.size())) {
    alert_msg(msg::short_read_on_1037, "COFF symbol table");
    return false;
  }
  // The text printed for each entry, for the line-number listing.
  std::vector<std::string> kept(h.nsyms);
  // Section numbers count from 1. Zero and numbers beyond the last section, such as 0xFFFE read
  // here as 65534, are shown as "(abs)".
  auto section_text = [&](uint32_t scnum) -> const char * {
    return scnum == 0 || scnum > sectionNames.size() ? "(abs)" : sectionNames[scnum - 1].c_str();
  };
  std::fprintf(out, "Symbol table:\n");
  for (uint32_t i = 0; i < h.nsyms;) {
    const uint8_t *e = table.data() + 20 * size_t{i};
    unsigned numaux = e[19];
    // The entry and all its auxiliary entries must lie in the table, or the reads through aux
    // would leave it. With 10 entries, entry 8 may have one auxiliary entry (8 + 1 < 10) but not
    // two.
    if (uint64_t{i} + numaux >= h.nsyms) {
      alert_msg(msg::inconsistent_symbol_count);
      return false;
    }
    const uint8_t *aux = numaux ? e + 20 : nullptr;
    unsigned sclass = e[18];
    uint32_t value = static_cast<uint32_t>(get32(e + 8));
    uint32_t scnum = static_cast<uint32_t>(get16(e + 12));
    uint32_t type = static_cast<uint32_t>(get32(e + 14));
    std::string name;
    if (!field_name(v, e, "COFF symbol table", name)) return false;

    uint32_t size = type_size(type, aux), count = 1;
    // For an array the auxiliary entry gives the total size, and the count is that total divided
    // by the element size. Five ints of 2 bytes are printed as 10[5]. An element size of 0 is not
    // divided by; the total then stands as the count.
    if (outer_derivation(type) == 3) {
      uint32_t element = type;
      while (outer_derivation(element) == 3) element = strip_derivation(element);
      uint32_t elementSize = type_size(element, aux);
      size = aux ? static_cast<uint32_t>(get16(aux + 6)) : 0;
      count = elementSize ? size / elementSize : size;
    }
    char unknown[32];
    std::fprintf(out, "%5u:\t%24.24s %u %lu[%lu]\t", i, class_name(sclass, unknown), numaux,
                 static_cast<unsigned long>(size), static_cast<unsigned long>(count));
    std::string text;
    switch (sclass) {
      case 0:
      case 107:
        text = name;
        break;
      case 1:
      case 4:
      case 8:
      case 9:
      case 11:
      case 13:
      case 16:
      case 17:
      case 19:
        text = format("%s = %lX: %s", name.c_str(), static_cast<unsigned long>(value),
                      vcoff_type_text(type, aux).c_str());
        break;
      case 2:
      case 3:
      case 6:
      case 127:
        text = format("%s = %lX: %s %s", name.c_str(), static_cast<unsigned long>(value),
                      section_text(scnum), vcoff_type_text(type, aux).c_str());
        break;
      case 10:
      case 12:
      case 15:
      case 102:
        text = name;
        if (aux)
          text += format(": tag %lu, size %u, index %lu", static_cast<unsigned long>(get32(aux)),
                         static_cast<unsigned>(get16(aux + 6)),
                         static_cast<unsigned long>(get32(aux + 12)));
        break;
      case 18:
        text = format("%s = %lX", name.c_str(), static_cast<unsigned long>(value));
        if (aux) text += format(": size %u", static_cast<unsigned>(get16(aux + 6)));
        break;
      case 100:
      case 101:
        text = format("%s = %lX: %s", name.c_str(), static_cast<unsigned long>(value),
                      section_text(scnum));
        if (aux)
          text += format(": line %u, index %lu", static_cast<unsigned>(get16(aux + 4)),
                         static_cast<unsigned long>(get32(aux + 12)));
        break;
      case 103:
        if (aux) {
          // The same step as in vcoff_read: four zero bytes before the offset make field_name look
          // in the string table.
          uint8_t field[8] = {};
          std::memcpy(field + 4, aux, 4);
          std::string fileName;
          if (!field_name(v, field, "COFF symbol table", fileName)) return false;
          std::fprintf(out, "%s [%u]", fileName.c_str(), static_cast<unsigned>(get32(aux + 4)));
          text = fileName;
          // Only the file's name is kept, without the number printed after it, for the "Symbol:"
          // lines of the line listing.
          kept[i] = text;
          text.clear();
        }
        break;
      case 108:
        text = format("%s: %lX",
                      name == ".list"     ? "ON"
                      : name == ".nolist" ? "OFF"
                                          : name.c_str(),
                      static_cast<unsigned long>(value));
        break;
      case 109:
        text = format("%s = %lX", name.c_str(), static_cast<unsigned long>(value));
        if (aux)
          text += format(": size %lX, relocs %d, lines %d", static_cast<unsigned long>(get32(aux)),
                         static_cast<int>(get16(aux + 4)), static_cast<int>(get16(aux + 6)));
        break;
      default:
        break;
    }
    // The file case has printed and stored its own text, which an assignment here would overwrite
    // with the emptied one.
    if (sclass != 103) {
      std::fprintf(out, "%s", text.c_str());
      kept[i] = text;
    }
    std::fprintf(out, "\n");
    // Steps over the auxiliary entries as well, so their places in kept stay empty.
    i += 1 + numaux;
  }

  for (size_t k = 0; k < v.sections.size(); ++k) {
    const VcoffSection &s = v.sections[k];
    if (s.nlnno == 0) continue;
    std::fprintf(out, "Section %d line numbers: %lu, file offset 0x%lX\n", static_cast<int>(k),
                 static_cast<unsigned long>(s.nlnno), static_cast<unsigned long>(s.lnnoptr));
    if (!fits(v, s.lnnoptr, 16 * uint64_t{s.nlnno}, "COFF line number")) return false;
    for (unsigned n = 0; n < s.nlnno; ++n) {
      uint8_t b[16];
      if (!read_at(in, s.lnnoptr + 16 * uint64_t{n}, b, sizeof b)) {
        alert_msg(msg::short_read_on_1037, "COFF line number");
        return false;
      }
      unsigned long line = static_cast<unsigned long>(get16(b + 4));
      unsigned long paddr = static_cast<unsigned long>(get32(b + 6));
      if (line == 0) {
        const char *text = paddr < kept.size() && !kept[paddr].empty() ? kept[paddr].c_str() : "??";
        std::fprintf(out, "Symbol: %s (%lu)\n", text, paddr);
      } else {
        std::fprintf(out, "%5.5ld:\tsrcndx: %lu, paddr: 0x%lX, flags 0x%X, fcnndx: %lu\n",
                     static_cast<long>(line), static_cast<unsigned long>(get32(b)), paddr,
                     static_cast<unsigned>(get16(b + 10)),
                     static_cast<unsigned long>(get32(b + 12)));
      }
    }
  }
  return true;
}

// Writer.

namespace {

// A function for which ".bf" was written, with the line records attached
// to it.
struct VcoffFunction {
  // A null scope does not occur in w.functions: emit_function fills this in before it adds the
  // record.
  const SdbSym *scope = nullptr;
  const DbgFile *file = nullptr;
  uint64_t address = 0;  // the first location's value
  // The 1-based section number, compared with the number of each data-block section when line
  // entries are written.
  uint32_t section = 0;
  // Goes into the last field of each line entry of this function, tying the line to its symbol.
  uint32_t entry = 0;  // index of the function's own entry
  // 0 means not known. Without a first line the function gets no line entries; without a last line
  // the first one is used for both.
  uint32_t firstLine = 0, lastLine = 0;
  std::vector<const DbgLine *> lines;
};

// Section headers and symbols are collected here before they are written, because later steps
// patch earlier ones. A position in symbols is the entry's index in the file, and a position in
// sections is the section number less one, so nothing may be inserted or removed in the middle.
struct VcoffWriter {
  FILE *out = nullptr;
  const char *name = nullptr;
  std::vector<std::vector<uint8_t>> sections;  // 40-byte headers
  std::vector<const DbgData *> blocks;         // the data block of each data-block section
  uint32_t firstBlockSection = 0;              // 1-based number of the first data-block section
  std::vector<std::vector<uint8_t>> symbols;   // 20-byte entries
  std::vector<std::string> strings;
  // The bytes of all strings with their terminators, without the four-byte length field that
  // vcoff_write adds.
  uint64_t stringSize = 0;
  UniqueNameTable sectionNames;
  // Symbols written as variables, functions or bit variables, which get no
  // label entry of their own.
  std::set<const DbgSymbol *> emitted;
  // The ".file" entry index of each source file, kept here and not in the
  // file record, whose number the other outputs of the run still use.
  std::map<const DbgFile *, uint32_t> fileIndex;
  // Null until the first ".file" entry; that is how emit_file_switch and vcoff_write tell whether
  // an ".eof" may be due.
  const char *currentFile = nullptr;            // the name of the last ".file" written
  uint32_t currentFileEntry = 0;                // its entry index
  std::map<const SdbSym *, uint32_t> tagIndex;  // struct and union tags written
  // Auxiliary entries whose bytes 0..3 wait for the index of a tag.
  std::vector<std::pair<uint32_t, const SdbSym *>> tagFixups;
  // Ordered by address, which emit_bit_groups needs to form its groups and padding in one pass.
  std::map<uint64_t, const SdbSym *> bits;         // bit address -> bit variable
  std::map<const SdbSym *, std::string> bitNames;  // names joined at a shared bit
  std::vector<VcoffFunction> functions;
};
// Set while vcoff_write runs, so that vcoff_section_number can find the section of a data block.
// It points to a local of vcoff_write.
VcoffWriter *vcoff_writer = nullptr;

void put_bytes(VcoffWriter &w, const void *bytes, size_t size) {
  if (size && std::fwrite(bytes, 1, size, w.out) != size) alert_fatal(msg::write_error_on, w.name);
}

// The offset of a name in the string table; a name is stored once.
uint32_t string_offset(VcoffWriter &w, const std::string &text) {
  // Offsets start at 4, behind the length field. When the name is not found, the loop has added up
  // the place where it will go: after one string of 10 characters that is 4 + 11 = 15. vcoff_write
  // must write the strings in this same order for the offsets to hold.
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
  // A name of exactly eight characters is stored without a terminator, which field_name allows
  // for. Shorter names count on the field being zero beforehand, as it is in a new section header
  // or entry.
  if (n <= 8) {
    std::memcpy(field, text, n);
  } else {
    put32(field, 0);
    put32(field + 4, string_offset(w, text));
  }
}

// Raw data pointer, line pointer and line count stay 0 until vcoff_write fills them. The returned
// reference is valid only until the next section is added, since the vector may move its elements.
std::vector<uint8_t> &add_section(VcoffWriter &w, const char *text, uint32_t paddr, uint64_t size,
                                  uint32_t flags) {
  std::vector<uint8_t> &s = w.sections.emplace_back(40, 0);
  put_name(w, s.data(), text);
  put32(s.data() + 8, paddr);
  put32(s.data() + 16, size);
  put32(s.data() + 36, flags);
  return s;
}

// numaux is only recorded here. The caller has to append that many auxiliary entries straight
// afterwards, or every reader takes the following symbols for auxiliary ones.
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
  // The first word is the processor's number in hexadecimal. Trailing characters or a value above
  // 32 bits are fatal; a missing word leaves the number 0.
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
  // "KOR14" gives a ROM width of 14 and a code unit of 2, as 12 and 16 do with their own widths.
  // 18 keeps the 8-bit, one-byte values set above, and any other number is fatal. A ROM width of
  // 12 also switches on the "entry_" symbols and the "jmp_tab" filter further down.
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

// A name for an entry that has none: ".u" and a count over the whole run.
const char *vcoff_generated_name() {
  static unsigned counter = 0;
  return cache_string((".u" + std::to_string(counter++)).c_str());
}

bool is_asm_source(const char *fileName) { return fileName && fileid_is_asm_fid(fileid(fileName)); }

// The COFF sizes of float and double.
constexpr uint32_t COFF_FLOAT_SIZE = 3, COFF_DOUBLE_SIZE = 4;

// A name as entries store it: a missing one becomes a ".u" name; with -M a
// leading "_" is removed.
const char *entry_name(const char *text) {
  if (!text || !*text) return vcoff_generated_name();
  // One underscore is removed, so "__x" becomes "_x".
  if (tarv_settings.stripUnderscore && text[0] == '_') return text + 1;
  return text;
}

// The reference does not survive the next added entry, because the vector may move its elements.
// Callers therefore keep the index and call this again for each patch.
std::vector<uint8_t> &entry_at(VcoffWriter &w, uint32_t index) { return w.symbols[index]; }

// An auxiliary entry after the last entry; returns its index.
uint32_t add_aux(VcoffWriter &w, const uint8_t *bytes = nullptr) {
  // Without bytes the entry is all zero and the caller fills in the fields it needs.
  std::vector<uint8_t> &aux = w.symbols.emplace_back(20, 0);
  if (bytes) std::memcpy(aux.data(), bytes, 20);
  return static_cast<uint32_t>(w.symbols.size() - 1);
}

// A type as COFF stores it: n_type, and an auxiliary entry when one is
// needed.
struct CoffType {
  uint32_t type = 0;
  bool hasAux = false;
  uint8_t aux[20] = {};
  // Set when the struct's tag entry does not exist yet; add_typed_entry turns it into a fixup.
  const SdbSym *pendingTag = nullptr;  // tag whose index bytes 0..3 still wait for
  std::vector<uint32_t> dims;          // array dimensions, outermost first
  uint32_t elementSize = 0;            // size of the innermost non-array element
};

// The counterpart of strip_derivation: the existing groups move up three bits and the new one
// takes the lowest place. An array around int (4) gives 0x64, and a pointer around that gives
// 0x324. The derivation wrapped last is thus the outermost.
uint32_t wrap_type(uint32_t type, uint32_t code) {
  return (type & 0x1F) | (code << 5) | ((type >> 5) << 8);
}

// These sizes equal those of basic_types, from which the dump derives its element counts; a change
// to one table belongs in the other too. Codes past the end give 0.
uint32_t coff_basic_size(uint32_t code) {
  static const uint32_t sizes[] = {0, 0, 1, 2, 2, 4, 3, 4, 0, 0, 0, 0, 1, 2, 2, 4, 8, 3, 3, 8, 8};
  return code < std::size(sizes) ? sizes[code] : 0;
}

// Converts element k together with everything it wraps, by calling itself for k - 1 and wrapping
// the result. Callers start with the last element, the outermost; a null type or k = -1 gives type
// 0 without an auxiliary entry. It only looks tags up and writes no entries, so tags that should
// be known have to be written before.
CoffType convert_type(VcoffWriter &w, const DbgType *type, int k) {
  CoffType r;
  if (!type || k < 0) return r;
  const DbgTypeElem &e = type->elems[static_cast<size_t>(k)];
  switch (e.cls) {
    case TY_QUALIFIER:
      return convert_type(w, type, k - 1);
    case TY_BASIC: {
      uint32_t kind = basic_kind(e), size = basic_size(e);
      // Indexed by size in bytes: signed sizes 1, 2, 3 and 4 give char, int, slong and long in the
      // dump's names, and the second table gives their unsigned forms. Size 8 shares the code of
      // size 4, and sizes 5 to 7 give type 0.
      static const uint32_t signedCodes[] = {0, 2, 4, 17, 5, 0, 0, 0, 5};
      static const uint32_t unsignedCodes[] = {0, 12, 14, 18, 15, 0, 0, 0, 15};
      if (kind == BT_VOID)
        r.type = 1;
      else if (kind == BT_SIGNED && size <= 8)
        r.type = signedCodes[size];
      else if (kind == BT_UNSIGNED && size <= 8)
        r.type = unsignedCodes[size];
      else if (kind == BT_FLOAT)
        r.type = size == COFF_FLOAT_SIZE ? 6 : 7;
      else if (kind == BT_BIT)
        r.type = size ? 12 : 0;
      r.elementSize = coff_basic_size(r.type);
      return r;
    }
    case TY_FUNCTION:
      r = convert_type(w, type, k - 1);
      r.type = wrap_type(r.type, 2);
      r.elementSize = 0;
      r.dims.clear();
      return r;
    case TY_POINTER:
      r = convert_type(w, type, k - 1);
      r.type = wrap_type(r.type, 1);
      // A pointer ends a run of array dimensions. For 3 pointers to arrays of 5, the 5 is dropped
      // here and the outer array gets dimension 3 and a total of 3 * 2 = 6 bytes. The function
      // case clears the dimensions for the same reason.
      r.elementSize = 2;
      r.dims.clear();
      return r;
    case TY_ENUM: {
      std::vector<int64_t> values;
      if (e.tag)
        for (const SdbEnumerator &en : e.tag->enumerators) values.push_back(en.value);
      // enum_size may change sign through the pointer. If it is still 2, code 2 is used; otherwise
      // size 1 gives code 4 and larger sizes code 5. An enum is thus stored as an integer type,
      // with no tag and no auxiliary entry.
      uint32_t sign = 2;
      uint32_t size = enum_size(values, &sign);
      r.type = sign == 2 ? 2 : size == 1 ? 4 : 5;
      r.elementSize = e.tag && e.tag->tagSize ? e.tag->tagSize : size;
      return r;
    }
    case TY_STRUCT: {
      r.type = 8;
      r.hasAux = true;
      uint32_t size = e.tag ? e.tag->tagSize : 0;
      // A tag already written gives its index at once. One not written yet, such as the struct of
      // a member whose tag follows after the enclosing struct, is left pending for emit_tag to
      // fill in.
      auto known = e.tag ? w.tagIndex.find(e.tag) : w.tagIndex.end();
      if (known != w.tagIndex.end())
        put32(r.aux, known->second);
      else
        r.pendingTag = e.tag;
      put16(r.aux + 6, size);
      r.elementSize = size;
      return r;
    }
    case TY_ARRAY: {
      r = convert_type(w, type, k - 1);
      r.type = wrap_type(r.type, 3);
      r.hasAux = true;
      // The inner array was converted first, so putting the new dimension in front keeps the
      // outermost first. For int a[2][3] the list is {3}, then {2, 3}, and the total is 2 * 2 * 3
      // = 12 bytes. At most four dimensions are kept, and the innermost ones drop out of the list
      // and the total.
      r.dims.insert(r.dims.begin(), static_cast<uint32_t>(e.value));
      if (r.dims.size() > 4) r.dims.resize(4);
      uint64_t total = r.elementSize;
      for (size_t i = 0; i < 4; ++i) {
        uint32_t d = i < r.dims.size() ? r.dims[i] : 0;
        put16(r.aux + 8 + 2 * i, d);
        if (i < r.dims.size()) total *= d;
      }
      put16(r.aux + 6, total);
      return r;
    }
    default:
      return r;
  }
}

// emit_tag and emit_tags call each other.
void emit_tags(VcoffWriter &w, const DbgType *type);

// The entry of a typed symbol with its auxiliary entry; returns the
// entry's index.
uint32_t add_typed_entry(VcoffWriter &w, const char *text, uint32_t value, uint16_t scnum,
                         const CoffType &t, uint8_t sclass) {
  uint32_t index = add_entry(w, text, value, scnum, t.type, sclass, t.hasAux ? 1 : 0);
  if (t.hasAux) {
    uint32_t aux = add_aux(w, t.aux);
    // The auxiliary entry's own index is recorded, so the patch finds it however many entries
    // follow.
    if (t.pendingTag) w.tagFixups.emplace_back(aux, t.pendingTag);
  }
  return index;
}

// A struct or union tag: the tag entry, its members, ".eos", then the tags
// of the members' own aggregates.
void emit_tag(VcoffWriter &w, const SdbSym *tag) {
  uint32_t index = add_entry(w, entry_name(tag->declName), 0, 0, 0, 10, 1);
  uint32_t tagAux = add_aux(w);
  put16(entry_at(w, tagAux).data() + 6, tag->tagSize);
  // Recorded before the members are written. A member that points back to this struct then finds
  // the index, and emit_tags does not start the same tag again; without this a self-referring
  // struct would recurse without end.
  w.tagIndex[tag] = index;
  // Fills this tag's index into the auxiliary entries that were written earlier and waited for it,
  // then removes them from the list.
  for (auto it = w.tagFixups.begin(); it != w.tagFixups.end();) {
    if (it->second == tag) {
      put32(entry_at(w, it->first).data(), index);
      it = w.tagFixups.erase(it);
    } else {
      ++it;
    }
  }
  if (tag->members)
    for (const SdbMember &m : tag->members->members) {
      if (m.bitWidth) {
        // A bit-field's value is its bit position from the start of the struct: byte offset 2 with
        // bit offset 3 gives 19. Its width goes into the auxiliary entry.
        add_entry(w, entry_name(m.name), static_cast<uint32_t>(m.offset * 8 + m.bitOffset), 0, 12,
                  18, 1);
        put16(entry_at(w, add_aux(w)).data() + 6, m.bitWidth);
      } else {
        CoffType t =
            convert_type(w, m.type, m.type ? static_cast<int>(m.type->elems.size()) - 1 : -1);
        add_typed_entry(w, entry_name(m.name), static_cast<uint32_t>(m.offset), 0, t, 8);
      }
    }
  add_entry(w, ".eos", 0, 0, 0, 102, 1);
  // Tag and end are linked both ways: the ".eos" auxiliary entry holds the tag's index, and the
  // tag's auxiliary entry holds the index of the ".eos" auxiliary entry. A tag at 0 with one plain
  // int member has its ".eos" at 3 and stores 4.
  uint32_t eosAux = add_aux(w);
  put32(entry_at(w, eosAux).data(), index);
  put16(entry_at(w, eosAux).data() + 6, tag->tagSize);
  put32(entry_at(w, tagAux).data() + 12, eosAux);
  // The members' own tags come after ".eos", because a tag written among the members would break
  // up this struct's list.
  if (tag->members)
    for (const SdbMember &m : tag->members->members) emit_tags(w, m.type);
}

// Writes the tag of the aggregate a type reaches through its pointer,
// array, function and qualifier elements, when it is not written yet.
void emit_tags(VcoffWriter &w, const DbgType *type) {
  if (!type || type->elems.empty()) return;
  // Element 0 is the innermost, so the aggregate is found in one step however many pointers,
  // arrays or functions lie around it.
  const DbgTypeElem &inner = type->elems.front();
  if (inner.cls == TY_STRUCT && inner.tag && !w.tagIndex.count(inner.tag)) emit_tag(w, inner.tag);
}

// The COFF type of a node's type, with its tags written first and the
// float/double exchange by the node's size.
CoffType node_type(VcoffWriter &w, const SdbSym *node) {
  const DbgType *type = node->sdb_var.va_type;
  // Must come before convert_type, which can then put the tag's index straight into the auxiliary
  // entry.
  emit_tags(w, type);
  CoffType t = convert_type(w, type, type ? static_cast<int>(type->elems.size()) - 1 : -1);
  // Limited to types without a derivation, as the node's size says nothing about the float behind
  // a pointer or in an array. A node of 3 bytes with type 7 becomes 6, and one of 4 bytes with
  // type 6 becomes 7.
  if (COFF_FLOAT_SIZE != COFF_DOUBLE_SIZE && (t.type >> 5) == 0) {
    if (t.type == 7 && node->sdb_var.size == COFF_FLOAT_SIZE)
      t.type = 6;
    else if (t.type == 6 && node->sdb_var.size == COFF_DOUBLE_SIZE)
      t.type = 7;
  }
  return t;
}

// The value of "entry_<name>" for a function on a 12-bit core: for a static
// node in a named scope, the symbol of that file; else the global symbol.
bool entry_symbol_value(const SdbSym *node, uint64_t *value) {
  // On false, *value is left as it was, so callers set it to the ordinary address first and may
  // ignore the result.
  if (!node->name) return false;
  const char *entry = cache_printf("entry_%s", node->name);
  const DbgSymbol *sym = nullptr;
  if (node->sdb_sclass != SC_EXTERN && node->parent && node->parent->name)
    sym = file_symbol(node->parent->name, entry);
  else
    sym = symbol_by_name(entry);
  if (!sym) return false;
  *value = sym->value;
  return true;
}

// The file record of a source named in the scope tree: by its whole name,
// else by its base name (the line records name files as the map does).
const DbgFile *source_file(const char *name) {
  if (!name) return nullptr;
  if (const DbgFile *file = find_file(name)) return file;
  // "src/main.c" is looked up as it is and then as "main.c". A name without a slash has no second
  // form, and the result is null.
  const char *slash = std::strrchr(name, '/');
  return slash ? find_file(slash + 1) : nullptr;
}

void mark_emitted(VcoffWriter &w, const char *name) {
  if (!name) return;
  // Found by name, so that the label loop of vcoff_write skips this symbol. A name without a
  // symbol is passed over.
  if (const DbgSymbol *sym = symbol_by_name(name)) w.emitted.insert(sym);
}

// A variable entry (extern or static node); bit variables go into the bit
// table instead.  Returns the entry index, or none.
bool emit_variable(VcoffWriter &w, const SdbSym *node, uint32_t *entryIndex = nullptr,
                   bool alwaysLocationValue = false) {
  uint64_t address = 0;
  uint32_t segment = 0;
  // A node without a memory location gets no entry.
  if (!sdb_first_memory_location(node, &address, &segment)) return false;
  const DbgType *type = node->sdb_var.va_type;
  if (type && is_bit_type(type)) {
    auto at = w.bits.find(address);
    // The first node at an address stays the key, and a different name at the same bit is joined
    // in front of the earlier ones. With the underscore option, "_a" and then "_b" give "_b/a";
    // emit_bit_groups removes the last leading "_" and writes "b/a".
    if (at == w.bits.end()) {
      w.bits[address] = node;
    } else if (at->second->name && node->name && std::strcmp(at->second->name, node->name) != 0) {
      auto named = w.bitNames.find(at->second);
      std::string own = named != w.bitNames.end() ? named->second : at->second->name;
      if (tarv_settings.stripUnderscore && !own.empty() && own[0] == '_') own.erase(0, 1);
      w.bitNames[at->second] = std::string(node->name) + "/" + own;
    }
    return false;
  }
  bool function = type && is_function_type(type);
  // On a 12-bit core a function's value is taken from its "entry_" symbol when there is one.
  // emit_function turns this off for the function's own entry and uses the "entry_" value for
  // ".bf" instead. The section is found from the location in either case.
  uint64_t value = address;
  if (!alwaysLocationValue && function && vcoff_state.romWidth == 12)
    entry_symbol_value(node, &value);
  uint16_t scnum = static_cast<uint16_t>(vcoff_section_number(address, segment));
  CoffType t = node_type(w, node);
  // Class 3 is for nodes that are not extern. An extern one of size 0 that is not a function gets
  // 5, other extern ones 2.
  uint8_t sclass = node->sdb_sclass != SC_EXTERN ? 3 : node->sdb_var.size == 0 && !function ? 5 : 2;
  uint32_t index =
      add_typed_entry(w, entry_name(node->name), static_cast<uint32_t>(value), scnum, t, sclass);
  if (entryIndex) *entryIndex = index;
  mark_emitted(w, node->name);
  return true;
}

// A local entry: class 4 for a register node, 3 otherwise.
void emit_local(VcoffWriter &w, const SdbSym *node) {
  uint64_t address = 0;
  uint32_t segment = 0;
  // A local without a memory location is left out without a message.
  if (!sdb_first_memory_location(node, &address, &segment)) return;
  uint16_t scnum = static_cast<uint16_t>(vcoff_section_number(address, segment));
  CoffType t = node_type(w, node);
  add_typed_entry(w, entry_name(node->name), static_cast<uint32_t>(address), scnum, t,
                  node->sdb_sclass == SC_REG ? 4 : 3);
}

// Where the enclosing function lies, handed down through the scopes. At module level it is the
// default, and blocks there get value 0 and section 0.
struct VcoffLocation {
  bool known = false;
  uint64_t value = 0;
  uint32_t segment = 0;
};

void emit_scope(VcoffWriter &w, const SdbSym *scope, const VcoffLocation &loc);

// ".bb", the block's scope, ".eb".
void emit_block(VcoffWriter &w, const SdbSym *block, const VcoffLocation &loc) {
  // Nested blocks carry the location of their function, since emit_scope passes loc on unchanged.
  uint32_t value = loc.known ? static_cast<uint32_t>(loc.value) : 0;
  uint16_t scnum =
      loc.known ? static_cast<uint16_t>(vcoff_section_number(loc.value, loc.segment)) : 0;
  add_entry(w, ".bb", value, scnum, 0, 100, 1);
  uint32_t bbAux = add_aux(w);
  put16(entry_at(w, bbAux).data() + 4, block->startLine);
  emit_scope(w, block, loc);
  add_entry(w, ".eb", value, scnum, 0, 100, 1);
  uint32_t ebAux = add_aux(w);
  put16(entry_at(w, ebAux).data() + 4, block->endLine);
  // Can be set only now, because the index of the ".eb" auxiliary entry is not known until the
  // block's contents are written.
  put32(entry_at(w, bbAux).data() + 12, ebAux);
}

// Writes the function's own entry, ".bf", the parameters, the body as a block, and ".ef", in that
// order. Without a variable node or a memory location nothing is written and the function gets no
// line entries of its own.
void emit_function(VcoffWriter &w, const SdbSym *function) {
  const SdbSym *variable = function->sdb_block.bl_func;
  if (!variable) return;
  uint64_t address = 0;
  uint32_t segment = 0;
  if (!sdb_first_memory_location(variable, &address, &segment)) return;
  VcoffFunction f;
  f.scope = function;
  f.file = source_file(function->file);
  // Stores the index of the function's entry in f.entry, which the line entries refer to later.
  if (!emit_variable(w, variable, &f.entry, true)) return;
  VcoffLocation loc{true, function_frame_location(function), segment};
  if (vcoff_state.romWidth == 12) entry_symbol_value(variable, &loc.value);
  f.address = loc.value;
  f.section = vcoff_section_number(loc.value, loc.segment);
  f.firstLine = function->startLine;
  f.lastLine = function->endLine;
  uint16_t scnum = static_cast<uint16_t>(f.section);
  add_entry(w, ".bf", static_cast<uint32_t>(loc.value), scnum, 0, 101, 1);
  uint32_t bfAux = add_aux(w);
  put16(entry_at(w, bfAux).data() + 4, f.firstLine);
  // Parameters are written here because emit_scope passes over SC_PARAM children.
  for (const SdbSym *child : function->children)
    if (child->sdb_sclass == SC_PARAM) emit_local(w, child);
  emit_block(w, function, loc);
  uint64_t endValue = loc.value;
  // The end symbol is taken as one past the last address, so 0x120 gives 0x11F. Without such a
  // symbol ".ef" has the same value as ".bf".
  if (const DbgSymbol *end = function_end_symbol(variable)) endValue = end->value - 1;
  add_entry(w, ".ef", static_cast<uint32_t>(endValue), scnum, 0, 101, 1);
  uint32_t efAux = add_aux(w);
  put16(entry_at(w, efAux).data() + 4, f.lastLine);
  put32(entry_at(w, bfAux).data() + 12, efAux);
  w.functions.push_back(std::move(f));
}

// ".file" for a source file; the previous one is dropped when nothing was
// written since it, else closed by ".eof".
void emit_file_switch(VcoffWriter &w, const char *fileName) {
  if (w.currentFile) {
    // A ".file" takes two entries. If it is at 10 and the table has 12 entries, nothing has
    // followed it and both are cut off.
    if (w.symbols.size() >= 2 && w.currentFileEntry == w.symbols.size() - 2) {
      w.symbols.resize(w.symbols.size() - 2);
      // The dropped index must leave the map too, because the next entry written will take that
      // index.
      for (auto it = w.fileIndex.begin(); it != w.fileIndex.end();)
        it = it->second == w.currentFileEntry ? w.fileIndex.erase(it) : std::next(it);
    } else {
      add_entry(w, ".eof", 0, 0xFFFE, 0, 107, 0);
    }
  }
  std::string path = fileName ? fileName : "";
  for (char &c : path)
    if (c == '/') c = '\\';
  uint32_t index = add_entry(w, ".file", 0, 0xFFFE, 0, 103, 1);
  // The path goes to the string table even when it is short, since the auxiliary entry holds only
  // an offset; vcoff_read and vcoff_dump look for it there.
  put32(entry_at(w, add_aux(w)).data(), string_offset(w, path));
  if (const DbgFile *file = source_file(fileName)) w.fileIndex[file] = index;
  // An unnamed file is recorded as "" and not as null, so that it still counts as open and is
  // closed or dropped later.
  w.currentFile = fileName ? fileName : "";
  w.currentFileEntry = index;
}

// Sends each child to its writer in scope order; blocks come back here through emit_block. Other
// classes are passed over: parameters are written by emit_function, and struct tags when a type
// first needs them.
void emit_scope(VcoffWriter &w, const SdbSym *scope, const VcoffLocation &loc) {
  for (const SdbSym *child : scope->children) {
    switch (child->sdb_sclass) {
      case SC_EXTERN:
      case SC_STATIC:
        emit_variable(w, child);
        break;
      case SC_AUTO:
      case SC_REG:
        emit_local(w, child);
        break;
      case SC_BLOCK:
        emit_block(w, child, loc);
        break;
      case sc_func:
        emit_function(w, child);
        break;
      case sc_filename:
        emit_file_switch(w, child->name);
        break;
      default:
        break;
    }
  }
}

// The bit variables by ascending bit address, one group per byte: a tag,
// its members (with padding members over unused bits), ".eos" and the
// group's variable.
void emit_bit_groups(VcoffWriter &w) {
  const uint32_t unit = vcoff_state.dataUnit;
  const uint64_t bitsPerByte = 8 * uint64_t{unit};
  const char *prefix = tarv_settings.stripUnderscore ? "" : "_";
  uint32_t tag = 0, tagAux = 0, position = 0, group = 0;
  uint64_t byte = 0;
  bool open = false;
  // Ends the open group: ".eos" linked to the tag, then a variable of struct type at the byte's
  // address. Its name comes from the symbol at that byte, so "STATUS" gives "_STATUSbits", or from
  // the group's number, as in "_bitvars1". Byte 0 is not looked up.
  auto close = [&] {
    add_entry(w, ".eos", 0, 0xFFFF, 0, 102, 1);
    uint32_t eosAux = add_aux(w);
    put32(entry_at(w, eosAux).data(), tag);
    put16(entry_at(w, eosAux).data() + 6, unit);
    put32(entry_at(w, tagAux).data() + 12, eosAux);
    const DbgSymbol *owner = byte ? symbol_by_address(byte) : nullptr;
    std::string name = owner && owner->name
                           ? std::string(prefix) + owner->name + "bits"
                           : std::string(prefix) + "bitvars" + std::to_string(group);
    add_entry(w, cache_string(name.c_str()), static_cast<uint32_t>(byte), 1, 8, 2, 1);
    uint32_t aux = add_aux(w);
    put32(entry_at(w, aux).data(), tag);
    put16(entry_at(w, aux).data() + 6, unit);
  };
  for (const auto &[address, node] : w.bits) {
    // The keys are bit addresses. With a unit of 1, bit address 0x103 is byte 0x20, bit 3.
    uint64_t thisByte = address / bitsPerByte;
    uint32_t bit = static_cast<uint32_t>(address % bitsPerByte);
    if (!open || thisByte != byte) {
      if (open) close();
      ++group;
      byte = thisByte;
      tag = add_entry(w, vcoff_generated_name(), 0, 0xFFFE, 0, 10, 1);
      tagAux = add_aux(w);
      put16(entry_at(w, tagAux).data() + 6, unit);
      position = 0;
      open = true;
    }
    // Unused bits become one member named "-". For bits 3 and 5 the members are "-" of width 3,
    // bit 3, "-" of width 1 and bit 5. The map's order and unique keys keep bit from falling below
    // position.
    if (bit > position) {
      add_entry(w, "-", position, 0xFFFE, 12, 18, 1);
      put16(entry_at(w, add_aux(w)).data() + 6, bit - position);
      position = bit;
    }
    auto joined = w.bitNames.find(node);
    std::string name = joined != w.bitNames.end() ? joined->second
                       : node->sdb_sclass == SC_STATIC && node->sdb_var.secondName
                           ? node->sdb_var.secondName
                       : node->name ? node->name
                                    : "";
    // Looked up before the underscore is removed, while the name still has the form of the node's
    // own name.
    mark_emitted(w, cache_string(name.c_str()));
    if (tarv_settings.stripUnderscore && !name.empty() && name[0] == '_') name.erase(0, 1);
    if (name.empty()) name = vcoff_generated_name();
    add_entry(w, cache_string(name.c_str()), position, 0xFFFE, 12, 18, 1);
    put16(entry_at(w, add_aux(w)).data() + 6, 1);
    ++position;
  }
  // The loop closes a group when the next one begins, so the last is closed here. Without bit
  // variables nothing is written.
  if (open) close();
}

// Attaches to each function the line records of its source file that lie
// in code space between its first and last line.
void build_line_lists(VcoffWriter &w) {
  // On a 12-bit core, line records whose address lies in "jmp_tab" are left out below. On other
  // cores the pointer stays null and nothing is filtered.
  const DbgPsect *jumpTable = vcoff_state.romWidth == 12 ? psect_find("jmp_tab") : nullptr;
  for (VcoffFunction &f : w.functions) {
    if (f.firstLine == 0 || !f.file) continue;
    if (f.lastLine == 0) f.lastLine = f.firstLine;
    for (const DbgLine *line : f.file->lines) {
      if (!segment_in_code_space(line->segment) || line->line < f.firstLine ||
          line->line > f.lastLine)
        continue;
      if (jumpTable && psect_range_find(jumpTable, line->address, false)) continue;
      f.lines.push_back(line);
    }
  }
}

}  // namespace

// Must follow the order in which vcoff_write adds sections: "ABS" as number 1, then the segments
// outside code space, then the data blocks.
uint32_t vcoff_section_number(uint64_t address, uint32_t segment) {
  const VcoffState &st = vcoff_state;
  const auto &segs = dbg_segments.segments;
  if (segment_in_data_space(segment)) {
    uint32_t position = segment_for_address(address, segment, st.dataUnit);
    // Starts at 1 for "ABS" and adds one for each segment outside code space up to the one found.
    // The first such segment is therefore section 2, and a position of 0 gives section 1.
    uint32_t section = 1;
    for (uint32_t i = 0; i < segs.size() && i < position; ++i)
      if (!segment_in_code_space(segs[i].get())) ++section;
    return section;
  }
  if (vcoff_writer) {
    // Block addresses are in bytes, so the address is scaled first. With the first block at
    // section 4, an address in the second block gives 5. The length is compared after a
    // subtraction, so the end of a block cannot overflow.
    uint64_t byte = address * st.codeUnit;
    for (size_t i = 0; i < vcoff_writer->blocks.size(); ++i) {
      const DbgData *d = vcoff_writer->blocks[i];
      if (byte >= d->address && byte - d->address < d->da_len)
        return vcoff_writer->firstBlockSection + static_cast<uint32_t>(i);
    }
  }
  // Used for a code address outside every block, and whenever no file is being written.
  return segment + 1;
}

// The file is laid out as header (20 bytes), optional header (18), section headers (40 each), raw
// data, line entries, symbols and string table. Counts and offsets are known only at the end, so
// both kinds of header are written last by seeking back; the stream has to be seekable.
bool vcoff_write(FILE *out, const char *name) {
  decide_widths();
  VcoffState &st = vcoff_state;
  encode_state.byteOrder = 0;
  VcoffWriter w;
  w.out = out;
  w.name = name;
  // Has to be set before any entry is made, because the section numbers of code addresses are
  // found through it.
  vcoff_writer = &w;

  uint8_t opt[18] = {};
  put16(opt, 5000);
  put32(opt + 2, 22900);
  put32(opt + 6, st.processor);
  put32(opt + 10, st.romWidth);
  put32(opt + 14, st.ramWidth);
  if (std::fseek(out, 20, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  put_bytes(w, opt, sizeof opt);

  // Takes section number 1, so the numbers of the data segments start at 2.
  add_section(w, "ABS", 0, 0, 0x1000);
  for (const auto &seg : dbg_segments.segments) {
    if (segment_in_code_space(seg.get())) continue;
    const char *text = seg->name && *seg->name ? seg->name : vcoff_generated_name();
    add_section(w, unique_name(&w.sectionNames, text),
                static_cast<uint32_t>(seg->linkAddress / st.dataUnit), seg->size, 0x80);
  }
  // The number the next section will get. It is fixed before the blocks are added, and
  // vcoff_section_number counts from it.
  w.firstBlockSection = static_cast<uint32_t>(w.sections.size() + 1);
  for (const auto &d : dbg_segments.data) w.blocks.push_back(d.get());
  // Leaves room for all section headers, including those of the blocks added below: 3 sections and
  // 2 blocks give 38 + 200 = 238.
  uint64_t offset = 38 + 40 * uint64_t{static_cast<uint32_t>(w.sections.size() + w.blocks.size())};
  if (std::fseek(out, static_cast<long>(offset), SEEK_SET) != 0)
    alert_fatal(msg::write_error_on, name);
  for (const DbgData *d : w.blocks) {
    const DbgSegment *seg = d->da_seg ? segment_by_number(d->da_seg) : nullptr;
    const char *text = seg && seg->name ? seg->name : "text";
    std::vector<uint8_t> &s =
        add_section(w, unique_name(&w.sectionNames, text),
                    static_cast<uint32_t>(d->address / st.codeUnit), d->da_len, 0x20);
    // offset follows the bytes written, so it is the file position of this block. s is used at
    // once, before another section is added.
    put32(s.data() + 20, offset);
    put_bytes(w, d->bytes.data(), d->bytes.size());
    offset += d->bytes.size();
  }

  // The scopes of every module, the bit-variable groups, then a label for
  // every symbol not written yet and not listed as a local.
  if (sdb_state.global)
    for (const SdbSym *module : sdb_state.global->children)
      if (module->sdb_sclass == sc_module) emit_scope(w, module, VcoffLocation{});
  // After the scopes, which fill the bit table, and before the labels, because it marks the
  // symbols it covers as emitted.
  emit_bit_groups(w);
  if (w.currentFile) add_entry(w, ".eof", 0, 0xFFFE, 0, 107, 0);
  for (const auto &file : dbg_model.files)
    for (const DbgSymbol *sym : file->symbols) {
      // Symbols already written with a type, and those flagged as locals, would otherwise appear a
      // second time as bare labels.
      if ((sym->flags & DBG_SYM_LOCAL) || w.emitted.count(sym)) continue;
      const char *text = sym->name ? sym->name : "";
      if (tarv_settings.stripUnderscore && text[0] == '_') ++text;
      add_entry(w, text, static_cast<uint32_t>(sym->value), 0, 0, 6, 0);
    }
  build_line_lists(w);
  // The assembly sources with line records, each a ".file" entry.
  std::vector<std::pair<DbgFile *, uint32_t>> asmFiles;
  for (const auto &file : dbg_model.files) {
    if (file->lines.empty() || !is_asm_source(file->name)) continue;
    std::string path = file->name;
    for (char &c : path)
      if (c == '/') c = '\\';
    uint32_t index = add_entry(w, ".file", 0, 0xFFFE, 0, 103, 1);
    put32(entry_at(w, add_aux(w)).data(), string_offset(w, path));
    // Closed at once: these files have no scope entries, and only the index of the ".file" entry
    // is needed, for the line entries.
    add_entry(w, ".eof", 0, 0xFFFE, 0, 107, 0);
    w.fileIndex[file.get()] = index;
    asmFiles.emplace_back(file.get(), index);
  }

  // Line entries of the assembly sources, per data-block section.
  const MachineDescriptor *machine = machine_state.selected
                                         ? machine_state.selected
                                         : machine_for_processor(tarv_settings.processor);
  // A section header describes its line entries by one offset and a count, so all entries of a
  // section have to be written together.
  for (size_t i = 0; i < w.blocks.size(); ++i) {
    uint32_t section = w.firstBlockSection + static_cast<uint32_t>(i);
    std::vector<uint8_t> &s = w.sections[section - 1];
    uint32_t count = 0;
    uint64_t start = offset;
    // Writes one 16-byte entry: source index, line, address, flags left at 0, and function index,
    // at the offsets vcoff_dump reads.
    auto put_line = [&](uint32_t srcndx, uint64_t line, uint64_t address, uint32_t fcnndx) {
      uint8_t e[16] = {};
      put32(e, srcndx);
      put16(e + 4, line);
      put32(e + 6, address);
      put32(e + 12, fcnndx);
      put_bytes(w, e, sizeof e);
      ++count;
    };
    for (const VcoffFunction &f : w.functions) {
      // Without a machine description the step between instructions is not known, and no line
      // entries are written.
      if (!machine || f.lines.empty() || f.section != section) continue;
      uint32_t step = machine->minInstWidth ? machine->minInstWidth : 1;
      auto known = f.file ? w.fileIndex.find(f.file) : w.fileIndex.end();
      uint32_t srcndx = known != w.fileIndex.end() ? known->second : 0;
      for (size_t k = 0; k < f.lines.size(); ++k) {
        const DbgLine *line = f.lines[k];
        // The last line of a function ends one instruction after its start; the others use their
        // recorded end. The maximum below makes sure that each line gives at least one entry.
        uint64_t end = k + 1 == f.lines.size() ? line->address + machine->instructionUnits - 1
                                               : line->endAddress;
        end = std::max(end, line->address);
        for (uint64_t a = line->address; a <= end; a += step)
          put_line(srcndx, line->line, a, f.entry);
      }
    }
    for (const auto &[file, index] : asmFiles) {
      if (!machine) break;
      uint32_t step = machine->minInstWidth ? machine->minInstWidth : 1;
      for (const DbgLine *line : file->lines) {
        // These records are not tied to a function, so the section is worked out from the address.
        // Records at address 0 are left out.
        if (line->address == 0 || vcoff_section_number(line->address, line->segment) != section)
          continue;
        uint64_t end = std::max(line->endAddress, line->address);
        // One entry per instruction step: from 0x100 to 0x105 with step 2 the addresses are 0x100,
        // 0x102 and 0x104. The function index is 0.
        for (uint64_t a = line->address; a <= end; a += step) put_line(index, line->line, a, 0);
      }
    }
    put32(s.data() + 28, count ? start : 0);
    // The field has 16 bits, so the count stops at 65535. offset still moves by the real number of
    // entries, which keeps the symbol table's position right.
    put16(s.data() + 34, std::min<uint32_t>(count, 0xFFFF));
    offset += 16 * uint64_t{count};
  }

  // The stream already stands here: every byte written since the seek past the headers has been
  // added to offset.
  uint64_t symptr = offset;
  for (const auto &e : w.symbols) put_bytes(w, e.data(), e.size());
  uint8_t length[4];
  // The length includes its own four bytes, as read_strings expects.
  put32(length, w.stringSize + 4);
  put_bytes(w, length, 4);
  for (const std::string &text : w.strings) put_bytes(w, text.c_str(), text.size() + 1);

  // The two magic bytes that vcoff_identify looks for.
  uint8_t header[20] = {0x40, 0x12};
  put16(header + 2, w.sections.size());
  put32(header + 4, static_cast<uint64_t>(std::time(nullptr)));
  put32(header + 8, symptr);
  put32(header + 12, w.symbols.size());
  // The length of the optional header; vcoff_read takes the widths from it only when it is 18.
  put16(header + 16, 18);
  put16(header + 18, 2);
  if (std::fseek(out, 0, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  put_bytes(w, header, sizeof header);
  if (std::fseek(out, 38, SEEK_SET) != 0) alert_fatal(msg::write_error_on, name);
  for (const auto &s : w.sections) put_bytes(w, s.data(), s.size());
  // w ends with this function, and a later call of vcoff_section_number would otherwise follow a
  // pointer to it.
  vcoff_writer = nullptr;
  return true;
}
