// The ELF container: header fields, section order and program headers,
// checked in the bytes and read back by readelf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "dwarf_accessors.h"
#include "dwarf_line.h"
#include "elf.h"
#include "encode.h"
#include "elf_ext.h"
#include "elfdw_settings.h"
#include "msgids.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file of the test's own, removed at the end.
struct TempFile {
  // Holds the name after mkstemp has filled in the X's. A copy of the object would remove the same
  // file a second time.
  std::string path;
  TempFile() {
    // A writable array, not a pointer to a literal, because mkstemp replaces the six X's in place.
    // The file already exists when the descriptor is closed, and the tests reopen it by path.
    char name[] = "/tmp/zvelftestXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// Returns an empty vector when the file can't be opened, so callers assert a size of at least 52
// before they index the header.
Bytes read_all(const std::string &path) {
  Bytes b;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  // An int, so that a 0xFF byte in the file stays distinct from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return b;
}

// The exit status is dropped and a failed popen gives an empty string, so a tool that isn't
// installed shows up only as expected text that is not found. Standard error is included only if
// the command itself redirects it.
std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// readelf's output without its complaint that the program-header table
// entry is not loaded (no load entry covers it by design).
std::string readelf(const std::string &args) { return run("readelf " + args + " 2>&1"); }

// One section header in host byte order, with its name already looked up in the section name
// table.
struct Section {
  std::string name;
  uint32_t type, flags, addr, offset, size, link, entsize;
};

// Reads through get16 and get32, which follow encode_state.byteOrder, so that must still be the
// order the file was written in. The buffer must hold the whole header table and name table.
std::vector<Section> sections_of(const Bytes &f) {
  std::vector<Section> out;
  // The 32-bit ELF header keeps the section table's offset at 32, the number of entries at 48 and
  // the index of the name table at 50.
  uint32_t shoff = get32(&f[32]);
  unsigned shnum = get16(&f[48]), shstrndx = get16(&f[50]);
  // Each header is 40 bytes with the file offset at byte 16. For name table index 11 the field is
  // read at shoff + 440 + 16.
  const uint8_t *strs = &f[get32(&f[shoff + shstrndx * 40 + 16])];
  for (unsigned i = 0; i < shnum; ++i) {
    const uint8_t *h = &f[shoff + i * 40];
    // The fields are consecutive 4-byte words, except that the info and alignment words at 28 and
    // 32 are skipped, which is why the entry size comes from 36.
    out.push_back({reinterpret_cast<const char *>(strs + get32(h)),
                   static_cast<uint32_t>(get32(h + 4)), static_cast<uint32_t>(get32(h + 8)),
                   static_cast<uint32_t>(get32(h + 12)), static_cast<uint32_t>(get32(h + 16)),
                   static_cast<uint32_t>(get32(h + 20)), static_cast<uint32_t>(get32(h + 24)),
                   static_cast<uint32_t>(get32(h + 36))});
  }
  return out;
}

class ElfTest : public ::testing::Test {
 protected:
  // The settings and accessors are global, so a test that changes the processor words or turns
  // DWARF off must not pass that on to the next one.
  void SetUp() override {
    elfdw_settings = ElfDwarfSettings{};
    dwarf_set_accessors(dwarf_default_accessors());
  }
};

// These arrays have static storage, so the pointers placed in the model stay valid after
// sample_model returns.
const uint8_t code[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
const uint8_t more[] = {0xAA, 0xBB};
const uint8_t noteBytes[] = {'c', 'o', 'v'};

// A line program for the DWARF hook.
void write_line_program(std::vector<DwarfSectionRecord> *sections) {
  // The argument is the address size in bytes, so addresses in the program take four bytes.
  dwarf_line_init(4);
  // Three rows for one file, with a minimum instruction length of 2. The end of the sequence lies
  // one instruction after the last row, at 0x1008 + 2 = 0x100A, which the row check on the written
  // file relies on.
  lnno_compile_unit({{"main.c", 0, 1}}, {""}, {{1, 0x1000, 3}, {1, 0x1004, 4}, {1, 0x1008, 9}}, 2,
                    0);
  DwarfSectionRecord line;
  line.name = ".debug_line";
  line.contents = dwarf_line_finalize();
  sections->push_back(std::move(line));
  // A record without contents must not become a section; the expected section names have no
  // .debug_ranges.
  DwarfSectionRecord ranges;  // empty: no section
  ranges.name = ".debug_ranges";
  sections->push_back(std::move(ranges));
}

// Each segment stands for one case: text has a gap in its data and a delta of 2, bss has a size
// but no data, empty has neither, and eedata carries the eeprom mark. Changing an address or size
// here shifts the offsets expected by the tests below.
ElfModelIn sample_model() {
  ElfModelIn m;
  m.segments = {
      {.number = 1,
       .name = "text",
       .linkAddress = 0x1000,
       .loadAddress = 0x1000,
       .size = 0x10,
       .flags = 3,
       .delta = 2},
      {.number = 2,
       .name = "bss",
       .linkAddress = 0x20,
       .loadAddress = 0x20,
       .size = 0x8,
       .flags = 5,
       .delta = 1},
      {.number = 3,
       .name = "empty",
       .linkAddress = 0x40,
       .loadAddress = 0x40,
       .size = 0,
       .flags = 1,
       .delta = 1},
      {.number = 4,
       .name = "eedata",
       .linkAddress = 0xF00000,
       .loadAddress = 0xF00000,
       .size = 2,
       .flags = 1,
       .delta = 1,
       .eeprom = true},
  };
  // Two blocks of text with a gap between them.
  m.data = {{0x1000, code, sizeof code, 1}, {0x100A, more, sizeof more, 1}, {0xF00000, more, 2, 4}};
  // CONST belongs to segment 0 and so becomes absolute. Flag value 2 leads to local binding, and
  // _dabs, with flag value 16 and no sdbClass, is still expected as a data object.
  m.symbols = {
      {.name = "_main", .value = 0x1000, .segment = 1, .sdbClass = ELF_SDB_FUNCTION},
      {.name = "CONST", .value = 42, .segment = 0},
      {.name = "_local", .value = 0x22, .segment = 2, .flags = 2, .sdbClass = ELF_SDB_DATA},
      {.name = "_dabs", .value = 0x24, .segment = 2, .flags = 16},
  };
  // The two coverage names get section types of their own, and codecov_info_hdr is written as
  // .codecov_info.hdr. The third stands for a note with neither name.
  m.notes = {
      {"codecov_info", noteBytes, 3}, {"codecov_info_hdr", noteBytes, 1}, {"misc", noteBytes, 2}};
  m.dwarfWrite = write_line_program;
  return m;
}

// Writes the model and returns the file's bytes. The stream is closed before reading back, since
// buffered output might not be in the file yet. EXPECT is used because the ASSERT macros can't be
// used in a function that returns a value.
Bytes write_file(const ElfModelIn &m, TempFile *file) {
  FILE *f = std::fopen(file->path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(elf_write(f, file->path.c_str(), m), 1);
  std::fclose(f);
  return read_all(file->path);
}

TEST_F(ElfTest, HeaderSectionsAndProgramHeaders) {
  static const char *words[] = {"4A21", "KOR18X"};
  elfdw_settings.processorWords = {words[0], words[1]};
  TempFile file;
  Bytes f = write_file(sample_model(), &file);
  ASSERT_GE(f.size(), 52u);
  // After the magic come class 1 (32-bit), data 1 (little-endian) and version 1. The last byte,
  // 0x86, is the OS/ABI value derived from the processor words.
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{0x7F, 'E', 'L', 'F', 1, 1, 1, 0x86}));
  EXPECT_EQ(get16(&f[16]), 2u);    // executable
  EXPECT_EQ(get16(&f[18]), 204u);  // machine
  EXPECT_EQ(get32(&f[36]), 5u);    // the family's header flags
  EXPECT_EQ(get16(&f[40]), 52u);

  std::vector<Section> s = sections_of(f);
  std::vector<std::string> names;
  for (const Section &x : s) names.push_back(x.name);
  // The order is the null section, the segments in model order, the string and symbol tables, the
  // hook's sections, the notes and finally the section name table. The empty segment keeps its
  // section, so the symbols' section numbers equal the segment numbers.
  EXPECT_EQ(names, (std::vector<std::string>{"", "text", "bss", "empty", "eedata", ".strtab",
                                             ".symtab", ".debug_line", ".codecov_info",
                                             ".codecov_info.hdr", ".misc", ".shstrtab"}));
  EXPECT_EQ(get16(&f[50]), s.size() - 1);
  // Word-addressed text at half its load address; data from offset 52, the
  // gap between its blocks not written but inside the extent.
  EXPECT_EQ(s[1].addr, 0x800u);
  EXPECT_EQ(s[1].type, SHT_PROGBITS);
  EXPECT_EQ(s[1].flags, SHF_ALLOC | SHF_WRITE | SHF_EXECINSTR);
  EXPECT_EQ(s[1].offset, 52u);
  // The section size is the segment's 0x10, but only 12 bytes are in the file, from 52 to 64. What
  // follows therefore starts at 64 and not at 68.
  EXPECT_EQ(s[1].size, 0x10u);
  EXPECT_EQ(Bytes(f.begin() + 52, f.begin() + 58), Bytes(code, code + 6));
  // The second block lies at 0x100A, 10 bytes into the segment, so it is found at 52 + 10 = 62.
  // The gap takes up file space.
  EXPECT_EQ(Bytes(f.begin() + 62, f.begin() + 64), Bytes(more, more + 2));
  // No data and no space: NOBITS, and the next section starts at the same place.
  EXPECT_EQ(s[2].type, SHT_NOBITS);
  EXPECT_EQ(s[2].offset, 64u);
  EXPECT_EQ(s[3].offset, 64u);
  EXPECT_EQ(s[4].flags, SHF_ALLOC | SHF_WRITE | SHF_EEDATA);
  EXPECT_EQ(s[5].type, SHT_STRTAB);
  EXPECT_EQ(s[6].type, SHT_SYMTAB);
  // The link of a symbol table is the index of its string table, here .strtab at 5.
  EXPECT_EQ(s[6].link, 5u);
  EXPECT_EQ(s[6].entsize, 16u);
  // Type 7 is SHT_NOTE, so the DWARF section is not marked as program data.
  EXPECT_EQ(s[7].type, 7u);
  EXPECT_EQ(s[8].type, SHT_CODECOV_INFO);
  EXPECT_EQ(s[9].type, SHT_CODECOV_INFO_HDR);
  EXPECT_EQ(s[10].type, SHT_NOTE_PSECT);
  EXPECT_EQ(s[10].size, 2u);

  // Symbols: null, the absolute one, then by segment.
  const uint8_t *sym = &f[s[6].offset];
  // Four model symbols and the null one. This is an ASSERT because the loop below reads all five
  // entries.
  ASSERT_EQ(s[6].size, 5u * 16);
  const char *strtab = reinterpret_cast<const char *>(&f[s[5].offset]);
  // The info byte is the binding shifted left by four plus the type: 0x12 is a global function,
  // 0x01 a local object, 0x10 a global without a type. _main keeps its byte address 0x1000
  // although its section's address is halved to 0x800.
  const struct {
    const char *name;
    uint32_t value;
    uint8_t info;
    uint16_t shndx;
  } expected[] = {{"CONST", 42, 0x10, SHN_ABS},
                  {"_main", 0x1000, 0x12, 1},
                  {"_local", 0x22, 0x01, 2},
                  {"_dabs", 0x24, 0x11, 2}};
  for (unsigned i = 0; i < 4; ++i) {
    const uint8_t *e = sym + 16 * (i + 1);
    EXPECT_STREQ(strtab + get32(e), expected[i].name);
    EXPECT_EQ(get32(e + 4), expected[i].value) << expected[i].name;
    EXPECT_EQ(e[12], expected[i].info) << expected[i].name;
    EXPECT_EQ(get16(e + 14), expected[i].shndx) << expected[i].name;
  }

  // Program headers after the section headers: the table, then one load
  // entry per segment with a size.
  uint32_t phoff = get32(&f[28]);
  // Twelve section headers of 40 bytes put the table 480 bytes after their start.
  EXPECT_EQ(phoff, get32(&f[32]) + s.size() * 40);
  // One entry for the table itself and one each for text, bss and eedata; the segment of size 0
  // gets none.
  ASSERT_EQ(get16(&f[44]), 4u);
  ASSERT_EQ(f.size(), phoff + 4u * 32);
  const uint8_t *ph = &f[phoff];
  // The table's own entry is PT_NULL: the table is not loaded.
  EXPECT_EQ(get32(ph), 0u);
  EXPECT_EQ(get32(ph + 4), phoff);
  EXPECT_EQ(get32(ph + 16), 4u * 32);
  // The file size runs to the end of the last data block, gap included: 0x100C - 0x1000 = 12 for
  // text. The memory size is the full segment, and bss has 0 bytes in the file against 8 in
  // memory.
  const struct {
    uint32_t offset, vaddr, filesz, memsz, flags;
  } loads[] = {{52, 0x800, 12, 0x10, PF_R | PF_W | PF_X},
               {64, 0x20, 0, 8, PF_R | PF_W},
               {64, 0xF00000, 2, 2, PF_R | PF_W}};
  for (unsigned i = 0; i < 3; ++i) {
    const uint8_t *p = ph + 32 * (i + 1);
    EXPECT_EQ(get32(p), 1u);
    EXPECT_EQ(get32(p + 4), loads[i].offset) << i;
    EXPECT_EQ(get32(p + 8), loads[i].vaddr) << i;
    EXPECT_EQ(get32(p + 16), loads[i].filesz) << i;
    EXPECT_EQ(get32(p + 20), loads[i].memsz) << i;
    EXPECT_EQ(get32(p + 24), loads[i].flags) << i;
  }

  // An independent reader agrees.
  std::string out = readelf("-h -S -l " + file.path);
  // These checks match readelf's own wording and column spacing, so a failure may come from the
  // tool's layout; the full output is printed to tell the two apart.
  EXPECT_NE(out.find("ELF32"), std::string::npos) << out;
  EXPECT_NE(out.find("EXEC (Executable file)"), std::string::npos) << out;
  EXPECT_NE(out.find("Number of section headers:         12"), std::string::npos) << out;
  EXPECT_NE(out.find(".debug_line"), std::string::npos) << out;
  EXPECT_NE(out.find("NULL           0x"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  std::string line = readelf("--debug-dump=rawline " + file.path);
  EXPECT_NE(line.find("DWARF Version:               2"), std::string::npos) << line;
  EXPECT_NE(line.find("Minimum Instruction Length:  2"), std::string::npos) << line;
  EXPECT_NE(line.find("main.c"), std::string::npos) << line;
  // readelf leaves out the statements of a note-typed section of an
  // executable; llvm-dwarfdump decodes the rows.
  std::string rows = run("llvm-dwarfdump --debug-line " + file.path + " 2>&1");
  for (const char *row : {"0x0000000000001000      3", "0x0000000000001004      4",
                          "0x0000000000001008      9", "0x000000000000100a      9"})
    EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << rows;
  EXPECT_NE(rows.find("end_sequence"), std::string::npos) << rows;
  // Leaves out the first letter so that both "Error" and "error" are caught.
  EXPECT_EQ(line.find("rror"), std::string::npos) << line;
}

TEST_F(ElfTest, ModelWithoutSegmentsAndWithoutDwarf) {
  // The model still has its DWARF hook, so the missing .debug_line section below is the effect of
  // this setting alone.
  elfdw_settings.dwarfEnabled = false;
  encode_state.byteOrder = 1;
  ElfModelIn m = sample_model();
  // The data blocks name segments by number, so they are cleared together with them. The symbols
  // stay, and those of the removed segments are expected to be left out of the table.
  m.segments.clear();
  m.data.clear();
  TempFile file;
  Bytes f = write_file(m, &file);
  ASSERT_GE(f.size(), 52u);
  EXPECT_EQ(f[5], 2);            // big-endian
  EXPECT_EQ(f[7], 0);            // no processor words
  EXPECT_EQ(get32(&f[36]), 0u);  // the default extension
  std::vector<Section> s = sections_of(f);
  std::vector<std::string> names;
  for (const Section &x : s) names.push_back(x.name);
  EXPECT_EQ(names, (std::vector<std::string>{"", ".strtab", ".symtab", ".codecov_info",
                                             ".codecov_info.hdr", ".misc", ".shstrtab"}));
  EXPECT_EQ(s[2].size, 2u * 16);  // the null and the absolute symbol
  // Only the table's own entry is left.
  EXPECT_EQ(get16(&f[44]), 1u);
  std::string out = readelf("-h -S -l " + file.path);
  EXPECT_NE(out.find("big endian"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

TEST_F(ElfTest, OsAbiValueAndExtension) {
  // In these rows a value with bit 0x02 set selects elf_ext_kor18, another nonzero value
  // elf_ext_kor, and 0 the default. "4A21" does not keep the KOR18X after it from being used,
  // while "12" settles the value at 0x20.
  static const struct {
    std::vector<const char *> words;
    uint32_t osabi;
    const ElfExtension *ext;
  } cases[] = {
      {{}, 0, &elf_ext_default},
      {{"4A21", "KOR18X"}, 0x86, &elf_ext_kor18},
      {{"KOR18"}, 0x82, &elf_ext_kor18},
      {{"KOR14E"}, 0x43, &elf_ext_kor18},  // 0x43 has bit 1 of the KOR18 test
      {{"KOR12E"}, 0x21, &elf_ext_kor},
      {{"12", "KOR18"}, 0x20, &elf_ext_kor},  // the first word decides
      {{"nothing"}, 0, &elf_ext_default},
  };
  for (const auto &c : cases) {
    // elf_select_machine takes no argument, so the words go into the settings as well as to
    // elf_osabi_value. It has to run before the current extension is compared.
    elfdw_settings.processorWords = c.words;
    EXPECT_EQ(elf_osabi_value(c.words), c.osabi);
    ASSERT_EQ(elf_select_machine(), 1);
    EXPECT_EQ(elf_current_extension(), c.ext) << c.osabi;
  }
}

TEST_F(ElfTest, Identify) {
  TempFile file;
  // Each rejected header differs from an accepted one in a single byte: the class, the last magic
  // letter, the data encoding or the version. The order is compared only for accepted files.
  const struct {
    Bytes head;
    int accepted, order;
  } cases[] = {
      {{0x7F, 'E', 'L', 'F', 1, 2, 1}, 1, 1}, {{0x7F, 'E', 'L', 'F', 1, 1, 1}, 1, 0},
      {{0x7F, 'E', 'L', 'F', 2, 1, 1}, 0, 0}, {{0x7F, 'E', 'L', 'G', 1, 1, 1}, 0, 0},
      {{0x7F, 'E', 'L', 'F', 1, 3, 1}, 0, 0}, {{0x7F, 'E', 'L', 'F', 1, 1, 2}, 0, 0},
  };
  for (const auto &c : cases) {
    Bytes b = c.head;
    // Padded to a full 52-byte header, so that a rejection is due to the identification bytes and
    // not to the length.
    b.resize(52, 0);
    FILE *f = std::fopen(file.path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    // A stream opened for update needs a repositioning call between writing and reading, and the
    // header must be read from the start.
    std::rewind(f);
    // Starts at 0 so that a 1 after the call can only have been set by elf_identify.
    encode_state.byteOrder = 0;
    EXPECT_EQ(elf_identify(f), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(encode_state.byteOrder, c.order);
    }
    std::fclose(f);
  }
  FILE *f = std::fopen(file.path.c_str(), "w+b");
  // The literal is split because E is a hex digit and would otherwise be taken as part of the \x7F
  // escape.
  std::fwrite(
      "\x7F"
      "ELF",
      1, 4, f);
  std::rewind(f);
  EXPECT_EQ(elf_identify(f), 0);  // too short
  std::fclose(f);
}

// The dump reads back what the writer wrote.
class ElfDumpTest : public MessageCapture {
 protected:
  void SetUp() override {
    // This override hides the base class's SetUp, so the message capture is set up only by calling
    // it here.
    MessageCapture::SetUp();
    elfdw_settings = ElfDwarfSettings{};
    dwarf_set_accessors(dwarf_default_accessors());
  }
  // Returns what elf_dump printed to standard output and passes its return value out through
  // result. Googletest allows one capture of standard output at a time, so the capture is ended
  // before returning.
  std::string dump(const std::string &path, int *result) {
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    ::testing::internal::CaptureStdout();
    *result = elf_dump(f);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::fclose(f);
    return out;
  }
};

TEST_F(ElfDumpTest, WrittenFile) {
  static const char *words[] = {"KOR18X"};
  elfdw_settings.processorWords = {words[0]};
  TempFile file;
  ElfModelIn m = sample_model();
  Bytes f = write_file(m, &file);
  // Static, so that the lambda can fill it without a capture.
  static std::vector<std::string> dwarfNames;
  elf_dump_hooks.dumpDwarf = [](FILE *, const std::vector<ElfDumpSection> &list) {
    for (const ElfDumpSection &s : list) dwarfNames.push_back(s.name);
  };
  elfdw_settings.verbosity = 1;
  int result = 0;
  std::string out = dump(file.path, &result);
  // The hook is taken out before the damaged files are dumped, so dwarfNames holds the sections of
  // the first dump only.
  elf_dump_hooks = ElfDumpHooks{};
  EXPECT_EQ(result, 1);
  // The numbers follow from the layout: 0x34 is offset 52, 0xB is name table index 11, 0x80 is
  // four program headers of 32 bytes, and 0xC is the 12 bytes text has in the file.
  for (const char *expected : {
           "ELF header:\n\tMagic:          7f 'E' 'L' 'F' 01 01 01 86 00",
           "\tClass:          32-bit objects\n",
           "\tData:           2's complement, little endian\n",
           "\tOS ABI:         Vendrel Technology KOR18 (KOR18X) with extended RAM\n",
           "\tType:           ET_EXEC\n",
           "\tMachine:        Vendrel 8-bit microcontrollers\n",
           "\tFlags:          0x5\n",
           "\tProg hdrs:      4 at [0x20] 32 bytes each\n",
           "\tSec hdrs:       12 at [0x28] 40 bytes each\n",
           "\tshstrtab index: 0xB\n",
           "1     \"text\"               Program data                   00000800 00000034 "
           "00000010 00000000 ALLOC EXECINSTR WRITE\n",
           "2     \"bss\"                Prog space without data (bss)  00000020",
           "4     \"eedata\"",
           " ALLOC WRITE EEDATA\n",
           "8     \".codecov_info\"      0x80000CC0",
           "\n\tCONST                     0x0000002A  0      Global        unspecified  "
           "              0x00   ABS\n",
           "\t_main                     0x00001000  0      Global        code object",
           "\t_local                    0x00000022  0      Local         data object  "
           "              0x00   0x2\n",
           "\nString table: .strtab\n00000001: \"CONST\"\n",
           "0     Unused                               00000000 00000000 00000080",
           "1     Loadable program segment             00000800 00000800 00000010 00000034 "
           "0000000C rwx\n",
       })
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n---\n" << out;
  // The hook receives the full list, the null section included.
  EXPECT_EQ(dwarfNames.size(), 12u);
  EXPECT_TRUE(lines().empty()) << all();

  // A cut file, a bad string-table index and a file that is no ELF.
  FILE *w = std::fopen(file.path.c_str(), "wb");
  // 40 bytes are less than the 52-byte header, so the first read already falls short.
  std::fwrite(f.data(), 1, 40, w);
  std::fclose(w);
  dump(file.path, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count(msgno(msg::short_read_on_1037)), 1u) << all();
  EXPECT_EQ(count("ELF header"), 1u) << all();

  Bytes bad = f;
  // With 12 sections the highest valid index is 11, so 12 is the first one out of range.
  put16(&bad[50], 12);
  w = std::fopen(file.path.c_str(), "wb");
  std::fwrite(bad.data(), 1, bad.size(), w);
  std::fclose(w);
  dump(file.path, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count(msgno(msg::bad_elf_string_table_index)), 1u) << all();

  bad = f;
  // Only 20 bytes remain from there, half of one section header.
  put32(&bad[32], static_cast<uint32_t>(f.size() - 20));  // headers past the end
  w = std::fopen(file.path.c_str(), "wb");
  std::fwrite(bad.data(), 1, bad.size(), w);
  std::fclose(w);
  dump(file.path, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count("ELF section headers"), 1u) << all();

  bad = f;
  bad[4] = 2;
  w = std::fopen(file.path.c_str(), "wb");
  std::fwrite(bad.data(), 1, bad.size(), w);
  std::fclose(w);
  // Messages add up over the dumps above, so they are cleared before checking that a 64-bit file
  // is turned down with neither output nor a message.
  clear();
  EXPECT_EQ(dump(file.path, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(lines().empty()) << all();
}

}  // namespace
