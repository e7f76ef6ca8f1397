// elf_dump: the printed form of an ELF file for -D.
#include <algorithm>
#include <cstring>
#include <string>

#include "alert.h"
#include "dwarf_accessors.h"
#include "elf.h"
#include "encode.h"
#include "elf_ext.h"
#include "elfdw_settings.h"
#include "msgids.h"

// Prints a 32-bit ELF file from a stream as text on standard output. elf_dump checks the
// identification bytes, loads the file header, the section headers with their names and the
// program headers, and then selects the machine; a failure up to there returns 0 before the
// listing begins. The listing follows, with more columns, symbols and raw bytes as the verbosity
// setting rises. The byte order found in the file is stored in the shared encode_state, on which
// get16 and get32 depend. Last, if the file has sections and a hook is set in elf_dump_hooks, the
// hook gets the section list for the DWARF part.
ElfDumpHooks elf_dump_hooks;

namespace {

// The ELF32 file header: 16 identification bytes and 36 bytes of fields, the last of them the
// 16-bit value at offset 50.
constexpr unsigned EHDR_SIZE = 52;

// One row of a value-to-text table. The rows need no order and may leave gaps, because lookup
// compares the value and does not use it as an index.
struct Name {
  uint32_t value;
  const char *name;
};

const Name class_names[] = {{0, "Invalid class"}, {1, "32-bit objects"}, {2, "64-bit objects"}};
const Name data_names[] = {{0, "Invalid data encoding"},
                           {1, "2's complement, little endian"},
                           {2, "2's complement, big endian"}};
const Name type_names[] = {
    {0, "ET_NONE"}, {1, "ET_REL"}, {2, "ET_EXEC"}, {3, "ET_DYN"}, {4, "ET_CORE"}};
// The upper rows mark single values, not ranges: 0x70000000 has a text, but 0x70000001 finds no
// row and is printed as a number.
const Name section_type_names[] = {
    {0, "Unused"},
    {1, "Program data"},
    {2, "Symbol table"},
    {3, "String table"},
    {4, "Reloc entries with addends"},
    {5, "Symbol hash table"},
    {6, "Dynamic linking information"},
    {7, "Notes"},
    {8, "Prog space without data (bss)"},
    {9, "Reloc entries, no addends"},
    {10, "Reserved"},
    {11, "Dynamic linker symbol table"},
    {0x60000000, "Start OS-specific"},
    {0x6FFFFFFB, "Sun-specific low bound. "},
    {0x6FFFFFFD, "Version definition section. "},
    {0x6FFFFFFE, "Version needs section. "},
    {0x6FFFFFFF, "Version symbol table. "},
    {0x70000000, "Start of processor-specific"},
    {0x7FFFFFFF, "End of processor-specific"},
    {0x80000000, "Start of application-specific"},
    {0x8FFFFFFF, "End of application-specific"},
};
const Name binding_names[] = {{0, "Local"}, {1, "Global"}, {2, "Weak"}};
const Name symbol_type_names[] = {{0, "unspecified"},
                                  {1, "data object"},
                                  {2, "code object"},
                                  {3, "associated with a section"},
                                  {4, "file name"}};
const Name program_type_names[] = {{0, "Unused"},
                                   {1, "Loadable program segment"},
                                   {2, "Dynamic linking information"},
                                   {3, "Program interpreter"},
                                   {4, "Auxiliary information"},
                                   {5, "Reserved"},
                                   {6, "Program header table"}};

// The machine names published with the ELF standard, and the device
// maker's families.
const char *const reserved = "Reserved for future use";
// Values with no row, such as 111 to 117, are printed as numbers: 111 comes out as 0x6F.
const Name machine_names[] = {
    {0, "No machine"},
    {1, "AT&T WE 32100"},
    {2, "SPARC"},
    {3, "Intel 80386"},
    {4, "Motorola 68000"},
    {5, "Motorola 88000"},
    {6, reserved},
    {7, "Intel 80860"},
    {8, "MIPS I Architecture, Vendrel 32-bit microcontrollers"},
    {9, "IBM System/370 Processor"},
    {10, "MIPS RS3000 Little-endian"},
    {11, reserved},
    {12, reserved},
    {13, reserved},
    {14, reserved},
    {15, "Hewlett-Packard PA-RISC"},
    {16, reserved},
    {17, "Fujitsu VPP500"},
    {18, "Enhanced instruction set SPARC"},
    {19, "Intel 80960"},
    {20, "PowerPC"},
    {21, "64-bit PowerPC"},
    {22, "IBM System/390 Processor"},
    {23, reserved},
    {24, reserved},
    {25, reserved},
    {26, reserved},
    {27, reserved},
    {28, reserved},
    {29, reserved},
    {30, reserved},
    {31, reserved},
    {32, reserved},
    {33, reserved},
    {34, reserved},
    {35, reserved},
    {36, "NEC V800"},
    {37, "Fujitsu FR20"},
    {38, "TRW RH-32"},
    {39, "Motorola RCE"},
    {40, "Advanced RISC Machines ARM"},
    {41, "Digital Alpha"},
    {42, "Hitachi SH"},
    {43, "SPARC Version 9"},
    {44, "Siemens TriCore embedded processor"},
    {45, "Argonaut RISC Core, Argonaut Technologies Inc."},
    {46, "Hitachi H8/300"},
    {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"},
    {49, "Hitachi H8/500"},
    {50, "Intel IA-64 processor architecture"},
    {51, "Stanford MIPS-X"},
    {52, "Motorola ColdFire"},
    {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA Multimedia Accelerator"},
    {55, "Siemens PCP"},
    {56, "Sony nCPU embedded RISC processor"},
    {57, "Denso NDR1 microprocessor"},
    {58, "Motorola Star*Core processor"},
    {59, "Toyota ME16 processor"},
    {60, "STMicroelectronics ST100 processor"},
    {61, "Advanced Logic Corp. TinyJ embedded processor family"},
    {62, "AMD x86-64 architecture"},
    {63, "Sony DSP Processor"},
    {64, "Digital Equipment Corp. PDP-10"},
    {65, "Digital Equipment Corp. PDP-11"},
    {66, "Siemens FX66 microcontroller"},
    {67, "STMicroelectronics ST9+ 8/16 bit microcontroller"},
    {68, "STMicroelectronics ST7 8-bit microcontroller"},
    {69, "Motorola MC68HC16 Microcontroller"},
    {70, "Motorola MC68HC11 Microcontroller"},
    {71, "Motorola MC68HC08 Microcontroller"},
    {72, "Motorola MC68HC05 Microcontroller"},
    {73, "Silicon Graphics SVx"},
    {74, "STMicroelectronics ST19 8-bit microcontroller"},
    {75, "Digital VAX"},
    {76, "Axis Communications 32-bit embedded processor"},
    {77, "Infineon Technologies 32-bit embedded processor"},
    {78, "Element 14 64-bit DSP Processor"},
    {79, "LSI Logic 16-bit DSP Processor"},
    {80, "Donald Knuth's educational 64-bit processor"},
    {81, "Harvard University machine-independent object files"},
    {82, "SiTera Prism"},
    {83, "Atmel AVR 8-bit microcontroller"},
    {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"},
    {86, "Mitsubishi D30V"},
    {87, "NEC v850"},
    {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"},
    {90, "Matsushita MN10200"},
    {91, "picoJava"},
    {92, "OpenRISC 32-bit embedded processor"},
    {93, "ARC Cores Tangent-A5"},
    {94, "Tensilica Xtensa Architecture"},
    {95, "Alphamosaic VideoCore processor"},
    {96, "Thompson Multimedia General Purpose Processor"},
    {97, "National Semiconductor 32000 series"},
    {98, "Tenor Network TPC processor"},
    {99, "Trebia SNP 1000 processor"},
    {100, "STMicroelectronics ST200 microcontroller"},
    {101, "Ubicom IP2xxx microcontroller family"},
    {102, "MAX Processor"},
    {103, "National Semiconductor CompactRISC microprocessor"},
    {104, "Fujitsu F2MC16"},
    {105, "Texas Instruments embedded microcontroller msp430"},
    {106, "Analog Devices Blackfin (DSP) processor"},
    {107, "S1C33 Family of Seiko Epson processors"},
    {108, "Sharp embedded microprocessor"},
    {109, "Arca RISC Microprocessor"},
    {110, "Microprocessor series from PKU-Unity Ltd. and MPRC of Peking University"},
    {118, "Vendrel digital signal controllers"},
    {204, "Vendrel 8-bit microcontrollers"},
};

// Returns the text of the first row with this value, or null when there is none; named turns that
// null into a bare number. N is deduced from the argument, so a table can gain rows without a
// change here.
template <size_t N>
const char *lookup(const Name (&table)[N], uint32_t value) {
  for (const Name &n : table)
    if (n.value == value) return n.name;
  return nullptr;
}

// A value by its name: the name, with the number at verbosity 3 or more,
// or the number alone.
std::string named(const char *name, uint32_t value) {
  char buf[64];
  // Value 2 with the name ET_EXEC gives "ET_EXEC" up to verbosity 2 and "ET_EXEC (0x2)" from 3 on.
  // Value 0x99 without a name gives "0x99" at every verbosity, so an unknown value is still
  // visible.
  if (!name) {
    std::snprintf(buf, sizeof buf, "0x%X", value);
    return buf;
  }
  if (elfdw_settings.verbosity < 3) return name;
  std::snprintf(buf, sizeof buf, " (0x%X)", value);
  return std::string(name) + buf;
}

// The ten 32-bit words of an ELF32 section header, 40 bytes, in file order. elf_dump fills the
// struct by position from the decoded words, so the order of the fields must not change.
struct DumpSection {
  uint32_t sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, sh_addralign,
      sh_entsize;
};

// The eight 32-bit words of an ELF32 program header, 32 bytes, in file order and also filled by
// position.
struct DumpProgram {
  uint32_t p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, p_align;
};

// Succeeds only if all n bytes arrive; after a short read buf may be partly filled and must not be
// used. The stream is left wherever the read stopped, so each reader here seeks first.
bool read_at(FILE *stream, uint64_t offset, uint8_t *buf, size_t n) {
  if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buf, 1, n, stream) == n;
}

// The bytes of a section or segment; short when the file ends early.  The
// sizes come from the file's headers: no more is taken than the file holds
// from the offset on.
std::vector<uint8_t> read_block(FILE *stream, uint64_t offset, uint64_t size) {
  std::vector<uint8_t> b;
  uint64_t fileSize = elf_stream_size(stream);
  // This test must come before the subtraction below, which would wrap around for an offset past
  // the end. A stream of unknown size counts as 0 bytes and also ends here with an empty block.
  if (offset >= fileSize) return b;
  // Limits the allocation to what the file can deliver: in a file of 1000 bytes, a block at offset
  // 900 with a stated size of 500 becomes 100 bytes.
  size = std::min(size, fileSize - offset);
  if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0) return b;
  b.resize(size);
  // The second resize drops the tail that fread did not fill, so size() is the number of bytes
  // really read.
  b.resize(std::fread(b.data(), 1, size, stream));
  return b;
}

// Returns a pointer into the table, not a copy, so it holds only while the vector is neither
// changed nor destroyed. Null means that the offset lies outside the table or that no zero byte
// follows it; callers print "(unknown)" or pass the lack of a name on. Any other result can be
// used as a normal C string.
const char *string_at(const std::vector<uint8_t> &table, uint32_t offset) {
  if (offset >= table.size()) return nullptr;
  // Only a string whose zero lies inside the table.
  if (!std::memchr(table.data() + offset, 0, table.size() - offset)) return nullptr;
  return reinterpret_cast<const char *>(table.data() + offset);
}

// Writes 16 bytes to a row, labelled with their offset in the file and not with a memory address.
// Twenty bytes from offset 0x40 give a row 40 with 16 bytes and a row 50 with 4. An empty block
// gives the heading alone.
void hex_listing(FILE *out, uint64_t offset, const std::vector<uint8_t> &bytes) {
  std::fprintf(out, "  offset:  byte data\n");
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::fprintf(out, "%8lX: ", static_cast<unsigned long>(offset + i));
    for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) std::fprintf(out, " %2.2X", bytes[j]);
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n");
}

void string_table(FILE *out, const char *title, const std::vector<uint8_t> &table) {
  std::fprintf(out, "\nString table: %s\n", title);
  bool any = false;
  // Byte 0 of an ELF string table is the zero of the empty name, so the listing starts at 1. A
  // table holding a zero, "ab", a zero, "c" and a zero is printed as entries 1 and 4, and ends at
  // 6, its size.
  for (size_t at = 1; at < table.size();) {
    const char *s = string_at(table, static_cast<uint32_t>(at));
    // A tail without a closing zero ends the listing, since strlen below would run past the table.
    if (!s) break;
    std::fprintf(out, "%08lX: \"%s\"\n", static_cast<unsigned long>(at), s);
    any = true;
    // Steps over the string and its zero. The added 1 also moves the loop on when the string is
    // empty, as with two zeros in a row.
    at += std::strlen(s) + 1;
  }
  if (!any) std::fprintf(out, "Empty\n");
}

}  // namespace

// Measures by seeking to the end and then restores the caller's position. The result 0 stands for
// an empty stream as well as for one that cannot be sought or measured, and read_block then
// delivers nothing.
uint64_t elf_stream_size(FILE *stream) {
  long here = std::ftell(stream);
  if (std::fseek(stream, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// Returns 1 after a full listing and 0 if the file is not accepted. All headers are decoded before
// the first line of the listing, so a file with unreadable headers leaves no partial output.
int elf_dump(FILE *stream) {
  FILE *out = stdout;
  const unsigned verbosity = elfdw_settings.verbosity;
  uint8_t h[EHDR_SIZE];
  if (!read_at(stream, 0, h, EHDR_SIZE)) {
    alert_msg(msg::short_read_on_1037, "ELF header");
    return 0;
  }
  // Accepts the magic number, class 1 (32-bit), data encoding 1 or 2, and identification version
  // 1. Anything else returns 0 without a message, unlike the short reads, which raise an alert.
  if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F' || h[4] != 1 ||
      (h[5] != 1 && h[5] != 2) || h[6] != 1)
    return 0;
  // Must precede the first get16 or get32, as these look up the byte order at each call. Encoding
  // 2 is big-endian and becomes 1; encoding 1 becomes 0. The setting stays in force after the
  // return.
  encode_state.byteOrder = h[5] == 2 ? 1 : 0;
  ElfHeader eh;
  std::memcpy(eh.e_ident, h, 16);
  eh.e_type = static_cast<uint16_t>(get16(h + 16));
  eh.e_machine = static_cast<uint16_t>(get16(h + 18));
  eh.e_version = static_cast<uint32_t>(get32(h + 20));
  eh.e_entry = static_cast<uint32_t>(get32(h + 24));
  eh.e_phoff = static_cast<uint32_t>(get32(h + 28));
  eh.e_shoff = static_cast<uint32_t>(get32(h + 32));
  eh.e_flags = static_cast<uint32_t>(get32(h + 36));
  eh.e_ehsize = static_cast<uint16_t>(get16(h + 40));
  eh.e_phentsize = static_cast<uint16_t>(get16(h + 42));
  eh.e_phnum = static_cast<uint16_t>(get16(h + 44));
  eh.e_shentsize = static_cast<uint16_t>(get16(h + 46));
  eh.e_shnum = static_cast<uint16_t>(get16(h + 48));
  eh.e_shstrndx = static_cast<uint16_t>(get16(h + 50));

  std::vector<DumpSection> sections;
  std::vector<uint8_t> shstrtab, strtab;
  if (eh.e_shnum != 0) {
    // Each header is read whole, at least its 40 bytes of fields.
    std::vector<uint8_t> entry(eh.e_shentsize < 40 ? 40 : eh.e_shentsize);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
      // The size test stands first, so entries too short for the fields are refused before a read.
      // The file's own entry size is the stride, which lets longer entries pass with their extra
      // bytes ignored. The product is formed in 64 bits and cannot wrap: with a table at 0x200 and
      // entries of 40 bytes, entry 3 lies at 0x278.
      if (eh.e_shentsize < 40 ||
          !read_at(stream, eh.e_shoff + uint64_t{i} * eh.e_shentsize, entry.data(), 40)) {
        alert_msg(msg::short_read_on_1037, "ELF section headers");
        return 0;
      }
      uint32_t f[10];
      for (unsigned k = 0; k < 10; ++k) f[k] = static_cast<uint32_t>(get32(entry.data() + 4 * k));
      sections.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]});
    }
    // Without this test the index below could reach past the vector. Sections that have no valid
    // name table end the dump; a file with no sections skips the whole block and leaves both
    // string tables empty.
    if (eh.e_shstrndx >= eh.e_shnum) {
      alert_msg(msg::bad_elf_string_table_index);
      return 0;
    }
    const DumpSection &names = sections[eh.e_shstrndx];
    shstrtab = read_block(stream, names.sh_offset, names.sh_size);
    // Finds the symbol name strings by the section name .strtab, which is why shstrtab has to be
    // loaded first. If several sections bear that name, the last one stays.
    for (const DumpSection &s : sections) {
      const char *name = string_at(shstrtab, s.sh_name);
      if (name && std::strcmp(name, ".strtab") == 0)
        strtab = read_block(stream, s.sh_offset, s.sh_size);
    }
  }
  std::vector<DumpProgram> programs;
  if (eh.e_phnum != 0) {
    std::vector<uint8_t> entry(32);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
      // Same scheme as for the section headers, with 32 bytes of fields as the least entry size.
      if (eh.e_phentsize < 32 ||
          !read_at(stream, eh.e_phoff + uint64_t{i} * eh.e_phentsize, entry.data(), 32)) {
        alert_msg(msg::short_read_on_1037, "ELF program headers");
        return 0;
      }
      uint32_t f[8];
      for (unsigned k = 0; k < 8; ++k) f[k] = static_cast<uint32_t>(get32(entry.data() + 4 * k));
      programs.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
  }
  // There is no current extension before a machine is selected, so the accessors in the next
  // statement may be fetched only after this call has succeeded.
  if (!elf_select_machine()) return 0;
  dwarf_set_accessors(elf_current_extension()->accessors());

  std::fprintf(out, "ELF header:\n");
  std::fprintf(out, "\tMagic:          %02x '%c' '%c' '%c'", h[0], h[1], h[2], h[3]);
  for (unsigned i = 4; i < 16; ++i) std::fprintf(out, " %02x", h[i]);
  std::fprintf(out, "\n");
  std::fprintf(out, "\tClass:          %s\n", named(lookup(class_names, h[4]), h[4]).c_str());
  std::fprintf(out, "\tData:           %s\n", named(lookup(data_names, h[5]), h[5]).c_str());
  std::fprintf(out, "\tVersion:        0x%X\n", eh.e_version);
  std::fprintf(out, "\tOS ABI:         %s\n", named(elf_osabi_name(h[7]), h[7]).c_str());
  std::fprintf(out, "\tType:           %s\n",
               named(lookup(type_names, eh.e_type), eh.e_type).c_str());
  std::fprintf(out, "\tMachine:        %s\n",
               named(lookup(machine_names, eh.e_machine), eh.e_machine).c_str());
  std::fprintf(out, "\tFlags:          0x%lx\n", static_cast<unsigned long>(eh.e_flags));
  std::fprintf(out, "\tProg hdrs:      %d at [0x%X] %u bytes each", eh.e_phnum, eh.e_phentsize,
               eh.e_phentsize);
  if (verbosity >= 2)
    std::fprintf(out, " (@ 0x%lX/%lu bytes into file)", static_cast<unsigned long>(eh.e_phoff),
                 static_cast<unsigned long>(eh.e_phoff));
  std::fprintf(out, "\n");
  std::fprintf(out, "\tSec hdrs:       %d at [0x%X] %u bytes each", eh.e_shnum, eh.e_shentsize,
               eh.e_shentsize);
  if (verbosity >= 2)
    std::fprintf(out, " (@ 0x%lX/%lu bytes into file)", static_cast<unsigned long>(eh.e_shoff),
                 static_cast<unsigned long>(eh.e_shoff));
  std::fprintf(out, "\n");
  std::fprintf(out, "\tshstrtab index: 0x%X\n", eh.e_shstrndx);
  std::fprintf(out, "\tStart addr:     0x%lX\n", static_cast<unsigned long>(eh.e_entry));
  std::fprintf(out, "\n");

  if (!sections.empty()) {
    std::fprintf(out,
                 "\nSection Headers:\n\nNo.   Name                 Type                       "
                 "    Address  Offset   Size     Link     ");
    if (verbosity >= 2) std::fprintf(out, "Info     Align    ");
    std::fprintf(out, "Flags\n");
    for (size_t i = 0; i < sections.size(); ++i) {
      const DumpSection &s = sections[i];
      const char *name = string_at(shstrtab, s.sh_name);
      // The quotes count towards the 20 columns of the name: 18 characters fit with both quotes,
      // and a longer name is cut and loses its closing quote. A real name is thus told apart from
      // the unquoted (unknown).
      std::string quoted = name ? std::string("\"") + name + "\"" : "(unknown)";
      std::fprintf(out, "%-4X  %-20.20s %-30.30s", static_cast<unsigned>(i), quoted.c_str(),
                   named(lookup(section_type_names, s.sh_type), s.sh_type).c_str());
      // The order follows the column headings Address, Offset, Size and Link. Info and Align come
      // only from verbosity 2 on, under the same condition as their headings, so the two tests
      // must change together.
      const uint32_t fields[] = {s.sh_addr, s.sh_offset, s.sh_size, s.sh_link};
      for (uint32_t f : fields) std::fprintf(out, " %08lX", static_cast<unsigned long>(f));
      if (verbosity >= 2)
        std::fprintf(out, " %08lX %08lX", static_cast<unsigned long>(s.sh_info),
                     static_cast<unsigned long>(s.sh_addralign));
      if (s.sh_flags & SHF_ALLOC) std::fprintf(out, " ALLOC");
      if (s.sh_flags & SHF_EXECINSTR) std::fprintf(out, " EXECINSTR");
      if (s.sh_flags & SHF_WRITE) std::fprintf(out, " WRITE");
      if (s.sh_flags & SHF_EEDATA) std::fprintf(out, " EEDATA");
      std::fprintf(out, "\n");
    }
  }

  // Verbosity 1 adds the symbols and both string tables; verbosity 3 also adds the bytes of the
  // sections.
  if (verbosity >= 1) {
    const DumpSection *symtab = nullptr;
    // With more than one symbol table, the last one is listed. The pointer stays valid because the
    // vector no longer grows.
    for (const DumpSection &s : sections)
      if (s.sh_type == SHT_SYMTAB) symtab = &s;
    if (symtab) {
      std::fprintf(out, "\nSymbol Table:");
      std::fprintf(out, "Symbol entry size: 0x%X/%u bytes\n", symtab->sh_entsize,
                   symtab->sh_entsize);
      std::fprintf(out,
                   "name                          value       size   binding       type       "
                   "                other  section\n");
      std::vector<uint8_t> entries = read_block(stream, symtab->sh_offset, symtab->sh_size);
      // Never steps by less than the 16 bytes of an ELF32 symbol. An entry size of 0 in the file
      // would otherwise keep the loop at the same place for ever.
      const uint32_t step = symtab->sh_entsize >= 16 ? symtab->sh_entsize : 16;
      // Stops before an incomplete entry: 40 bytes at a step of 16 give the entries at 0 and 16,
      // and the 8 bytes left over are ignored.
      for (size_t at = 0; at + 16 <= entries.size(); at += step) {
        const uint8_t *e = entries.data() + at;
        const char *name = string_at(strtab, static_cast<uint32_t>(get32(e)));
        std::fprintf(out, "\t%-24s  0x%08lX  %-5ld", name ? name : "(unknown)",
                     static_cast<unsigned long>(get32(e + 4)), static_cast<long>(get32(e + 8)));
        // Byte 12 packs two values, the binding in the upper four bits and the type in the lower
        // four. 0x12 gives binding 1, Global, and type 2, code object.
        std::fprintf(out, "  %-12s", named(lookup(binding_names, e[12] >> 4), e[12] >> 4).c_str());
        std::fprintf(out, "  %-25s",
                     named(lookup(symbol_type_names, e[12] & 0xF), e[12] & 0xF).c_str());
        uint32_t index = static_cast<uint32_t>(get16(e + 14));
        char number[16];
        std::snprintf(number, sizeof number, "0x%X", index);
        // Special indexes are shown by name, the others as the hexadecimal section number. The
        // chosen pointer may refer to the local buffer number, so it must be used within this pass
        // of the loop.
        const char *section = index == SHN_ABS  ? "ABS"
                              : index == 0      ? "UNDEF"
                              : index == 0xFFF2 ? "COMMON"
                                                : number;
        std::fprintf(out, "  0x%02X   %s\n", e[13], section);
      }
    }
    // Both tables are listed even if they were not found; they then show as Empty.
    string_table(out, ".strtab", strtab);
    string_table(out, ".shstrtab", shstrtab);
    if (verbosity >= 3) {
      for (const DumpSection &s : sections) {
        // Passes over the symbol table, which has its own listing, and over sections that take no
        // part in memory. A SHT_NOBITS section has a size but no bytes in the file, so reading at
        // its offset would show the data of something else.
        if (s.sh_type == SHT_SYMTAB || s.sh_size == 0 || !(s.sh_flags & SHF_ALLOC) ||
            s.sh_type == SHT_NOBITS)
          continue;
        const char *name = string_at(shstrtab, s.sh_name);
        std::fprintf(out, "\nSection Data: %s\n", name ? name : "(unknown)");
        hex_listing(out, s.sh_offset, read_block(stream, s.sh_offset, s.sh_size));
      }
    }
  }

  // This heading appears even when the file has no program headers.
  std::fprintf(
      out, "\nProgram Headers:\n\nNo.   Type                                 Virtual  Physical ");
  std::fprintf(out, "Memsize  Offset   Filesize Flg ");
  if (verbosity >= 2) std::fprintf(out, "Align    ");
  std::fprintf(out, "\n");
  for (size_t i = 0; i < programs.size(); ++i) {
    const DumpProgram &p = programs[i];
    std::fprintf(out, "%-4X  %-36.36s", static_cast<unsigned>(i),
                 named(lookup(program_type_names, p.p_type), p.p_type).c_str());
    // Ordered for the columns Virtual, Physical, Memsize, Offset and Filesize, which is not the
    // order in the file.
    const uint32_t fields[] = {p.p_vaddr, p.p_paddr, p.p_memsz, p.p_offset, p.p_filesz};
    for (uint32_t f : fields) std::fprintf(out, " %08lX", static_cast<unsigned long>(f));
    // Flags with read and execute set but not write are shown as r-x.
    std::fprintf(out, " %c%c%c", (p.p_flags & PF_R) ? 'r' : '-', (p.p_flags & PF_W) ? 'w' : '-',
                 (p.p_flags & PF_X) ? 'x' : '-');
    if (verbosity >= 2) std::fprintf(out, " %08lX", static_cast<unsigned long>(p.p_align));
    std::fprintf(out, "\n");
  }
  if (verbosity >= 3) {
    for (size_t i = 0; i < programs.size(); ++i) {
      const DumpProgram &p = programs[i];
      // A segment can take up memory and yet have no bytes in the file, for instance one with
      // zeroed data only; there is nothing to list for it.
      if (p.p_filesz == 0) continue;
      std::fprintf(out, "\nSegment Data: No. %X, %s\n", static_cast<unsigned>(i),
                   named(lookup(program_type_names, p.p_type), p.p_type).c_str());
      hex_listing(out, p.p_offset, read_block(stream, p.p_offset, p.p_filesz));
    }
  }

  // The hook is optional, and it runs after the accessors have been set and the rest has been
  // printed.
  if (!sections.empty() && elf_dump_hooks.dumpDwarf) {
    std::vector<ElfDumpSection> list;
    for (const DumpSection &s : sections) {
      const char *name = string_at(shstrtab, s.sh_name);
      // One entry is made per section in header order, so a position in the list equals the
      // section number. The last field tells a name that could not be read from one that is really
      // empty, as both arrive as an empty text.
      list.push_back({name ? name : "", s.sh_type, s.sh_offset, s.sh_size, name != nullptr});
    }
    elf_dump_hooks.dumpDwarf(stream, list);
  }
  return 1;
}
