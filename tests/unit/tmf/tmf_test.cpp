// The TMF map-file module: the checks of the add operations, the file as
// written, the reader and its reports, and the queries.
#include "tmf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "alert.h"
#include "capture.h"
#include "tmfdump.h"

namespace {

// Each test gets empty tables, a running capture and a scratch directory. The directory is a
// member, so it exists before SetUp and is removed only after TearDown.
class TmfTest : public MessageCapture {
 protected:
  void SetUp() override {
    MessageCapture::SetUp();
    tmf_init();
  }
  void TearDown() override {
    // The tables go while the capture is still on, so a message from tmf_term would be collected
    // and not printed.
    tmf_term();
    MessageCapture::TearDown();
  }
  std::string path(const std::string &name) const { return dir.file(name); }
  // Writes the tables and gives the file's text.
  std::string written() {
    // The file name is fixed, so a second call replaces the first file; RoundTrip loads the file
    // and then writes over it.
    tmf_write(path("out.tmf").c_str());
    return readFile(path("out.tmf"));
  }
  // Reads a file of the given text into fresh tables.
  int readText(const std::string &text) {
    std::string p = path("in.tmf");
    writeFile(p, text);
    FILE *f = fopen(p.c_str(), "r");
    // The path goes along with the stream because the reader's reports name the file. The result
    // is 1 for a file with all its sections and 0 when one is missing.
    return tmf_read(f, p.c_str());
  }
  ScratchDir dir;  // removed with the fixture
};

// Counts newlines, so a last line without one is not counted.
size_t lineCount(const std::string &text) {
  size_t n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  return n;
}

// The lines of a file between a section heading and the next line that
// begins with "#" or "%".
std::string section(const std::string &text, const std::string &heading) {
  // The heading must fill a whole line, so the comment line "# %PSECTS Section" does not match
  // "%PSECTS". A heading on the very first line is not found either, as no newline precedes it.
  size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) return "(no section)";
  // Skips the heading and the newline on each side of it: 7 characters for "%DABS".
  at += heading.size() + 2;
  std::string out;
  while (at < text.size() && text[at] != '#' && text[at] != '%') {
    // Takes for granted that each line ends in a newline, which is copied along with it.
    size_t end = text.find('\n', at);
    out += text.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

// A program: function _f in psect text of a.obj, split into text2, with
// lines, symbols, DABS, segments and notes.
void fill() {
  // A psect covers its address up to address + length - 1, here 0x100 to 0x11F. The name "text" is
  // used again in b.obj below, since psects are told apart by object file and name together.
  tmf_add_psect("a.obj", "text", "CODE", 0, 0x100, 0x100, 0x20, 1);
  tmf_add_psect("a.obj", "text2", "CODE", 0, 0x200, 0x200, 0x10, 1);
  tmf_add_psect("b.obj", "text", "CODE", 0, 0x140, 0x140, 0x8, 1);
  // A null class is written as "-" in the file.
  tmf_add_psect("b.obj", "bss", nullptr, 1, 0x20, 0x20, 0x4, 1);
  tmf_add_unused("CODE", 1, 0x300, 0x3FF);
  // The delta of 2 is not kept: the class already has 1 from its first range, and RecordLines
  // expects 1 on both CODE lines.
  tmf_add_unused("CODE", 2, 0x500, 0x5FF);
  tmf_add_unused("RAM", 1, 0x40, 0x7F);
  // Address 0x110 is added before 0x100. The file is expected to keep this order, while
  // tmf_lines_of gives lines by address.
  tmf_add_line("a.obj", "/src/a.c", 12, 0x110, "text", "CODE");
  tmf_add_line("a.obj", "/src/a.c", 10, 0x100, "text", "CODE");
  // The space and the colon in the name test the line:file token, which must be the last on its
  // line and is split at its first colon.
  tmf_add_line("a.obj", "/src/my file:b.c", 3, 0x200, "text2", "CODE");
  tmf_add_symbol("_f", 0x100, 0, "CODE", 0, "text", "a.obj");
  // The end label lies in text2 (0x200-0x20F), not in the psect of the entry, so the ranges of _f
  // have to follow the split added below.
  tmf_add_symbol("__end_of_f", 0x208, 0, "CODE", 0, "text2", "a.obj");
  tmf_add_symbol("_g", 0x140, -2, "CODE", 0, "text", "b.obj");
  tmf_add_symbol("__end_of_g", 0x147, -2, "CODE", 0, "text", "b.obj");
  tmf_add_symbol("_abs", 0x30, 0, "ABS", 1, nullptr, nullptr);
  tmf_add_split("text", "text2");
  tmf_add_dabs("lab", 1, 0x60, 2);
  // A null label and the label "-" both come out as "-" in the file.
  tmf_add_dabs(nullptr, 1, 0x62, 3);
  tmf_add_dabs("-", 0, 0x10, 1);
  tmf_add_segment("text", 0, 0x100, 0x100, 0x30, 1);
  tmf_add_segment("bss", 1, 0x20, 0x20, 4, 1);
  uint8_t bytes[17];
  // Bytes A0 to B0: 17 of them, one more than a row of a note holds.
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  // Two appends under one name make one note: 3 bytes and 5 more give "$ccov 8" with A0 to A7.
  tmf_append_note("ccov", 3, bytes);
  tmf_append_note("ccov", 5, bytes + 3);
  tmf_append_note("long", 17, bytes);
  tmf_append_note("row", 16, bytes);
}

}  // namespace

// Pins the fixed text of the file. RoundTrip and the reader tests build on the same layout, and
// the reader must accept a file whose sections are all present but empty.
TEST_F(TmfTest, EmptyTablesWriteTheCommentBlocksOnly) {
  std::string text = written();
  EXPECT_EQ(76u, lineCount(text));
  EXPECT_EQ(0u, text.find("%TMF\n# %PSECTS Section\n"));
  EXPECT_NE(std::string::npos,
            text.find("\n# The address is absolute and given given in unqualified hex \n"));
  // "\n%NOTES\n" is 8 characters long, so this says that the last heading ends the file.
  EXPECT_EQ(text.size() - 8, text.rfind("\n%NOTES\n"));
  EXPECT_EQ(std::string::npos, text.find("\n\n"));
  EXPECT_EQ(1, readText(text));
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

TEST_F(TmfTest, RecordLines) {
  fill();
  // A size above 32 bits is written as its low 32 bits.
  tmf_add_dabs(nullptr, 2, 0x70, 0x100000001ull);
  std::string text = written();
  // Keyed tables are in the order of their keys' hashes.
  EXPECT_EQ(
      "$a.obj\ntext2 CODE 0 200 200 10 1\ntext CODE 0 100 100 20 1\n$b.obj\nbss - 1 20 20 4 1\n"
      "text CODE 0 140 140 8 1\n",
      section(text, "%PSECTS"));
  // Ranges of one class stay in the order in which they were added.
  EXPECT_EQ("RAM 40-7F 1\nCODE 300-3FF 1\nCODE 500-5FF 1\n", section(text, "%UNUSED"));
  EXPECT_EQ(
      "$a.obj\n110 text CODE >12:/src/a.c\n100 text CODE >10:/src/a.c\n"
      "200 text2 CODE >3:/src/my file:b.c\n",
      section(text, "%LINETAB"));
  std::string symbols = section(text, "%SYMTAB");
  // The load adjustment is signed, so -2 is written with its minus sign; addresses beside it are
  // plain hex.
  EXPECT_NE(std::string::npos, symbols.find("_g 140 -2 CODE 0 text b.obj\n")) << symbols;
  EXPECT_NE(std::string::npos, symbols.find("_f 100 0 CODE 0 text a.obj\n")) << symbols;
  EXPECT_NE(std::string::npos, symbols.find("_abs 30 0 ABS 1 - -\n")) << symbols;
  EXPECT_EQ("text text2\n", section(text, "%SPLITSTAB"));
  EXPECT_EQ("lab 1 60 2\n- 1 62 3\n- 0 10 1\n- 2 70 1\n", section(text, "%DABS"));
  EXPECT_EQ("bss 1 20 20 4 1\ntext 0 100 100 30 1\n", section(text, "%SEGMENTS"));
  std::string notes = text.substr(text.find("\n%NOTES\n") + 8);
  EXPECT_NE(std::string::npos, notes.find("$ccov 8\nA0 A1 A2 A3 A4 A5 A6 A7 \n")) << notes;
  // The 17th byte starts a new row, and each row keeps a space after its last byte.
  EXPECT_NE(std::string::npos,
            notes.find("$long 17\nA0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \nB0 \n"))
      << notes;
  // A note of exactly 16 bytes must not be followed by an empty row. The closing "$" belongs to
  // the next note's heading, so this also needs "row" not to be the last note written; mind that
  // when changing the notes in fill.
  EXPECT_NE(std::string::npos,
            notes.find("$row 16\nA0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \n$"))
      << notes;
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

// Everything the tables answer before the file is written, they answer
// after it is read back.
TEST_F(TmfTest, RoundTrip) {
  fill();
  // The dump also holds the found= results and the function ranges, so comparing it checks lookups
  // as well as stored fields.
  std::string before = tmfdump_queries();
  std::string text = written();
  ASSERT_EQ(1, tmf_load(path("out.tmf").c_str()));
  EXPECT_EQ(before, tmfdump_queries());
  // Writing the loaded tables must give the same text byte for byte, including the order of the
  // records.
  EXPECT_EQ(text, written());
  EXPECT_EQ(0u, alert_errorCount()) << all();
}

TEST_F(TmfTest, AddChecks) {
  const struct {
    // The call is wrapped so that it runs inside the loop, after the tables and the capture are
    // emptied, and not while the array is built.
    std::function<bool()> add;
    const char *message;
    // Tells whether the record is kept in spite of the report. An empty psect name is reported and
    // stored, whereas a null one gives the same message and no record.
    bool stored;
  } cases[] = {
      {[] { return tmf_add_psect("o", "", "C", 0, 0, 0, 1, 1) != nullptr; },
       "psect name is NULL or an empty string", true},
      {[] { return tmf_add_psect("o", nullptr, "C", 0, 0, 0, 1, 1) != nullptr; },
       "psect name is NULL or an empty string", false},
      {[] { return tmf_add_psect(nullptr, "p", "C", 0, 0, 0, 1, 1) != nullptr; },
       "psect object file name is NULL or an empty string", false},
      {[] { return tmf_add_psect("o", "p", "", 0, 0, 0, 1, 1) != nullptr; },
       "psect's class name is an empty string", true},
      {[] { return tmf_add_psect("o", "p", "C", 0, 0, 0, 0, 1) != nullptr; },
       "psect with a zero length", true},
      {[] { return tmf_add_psect("o", "p", "C", 0, 0, 0, 1, 0) != nullptr; },
       "psect with a zero delta", true},
      {[] { return tmf_add_unused("", 1, 0, 1) != nullptr; },
       "unused memory in a class with a NULL name or empty string", false},
      {[] { return tmf_add_unused("C", 1, 5, 4) != nullptr; },
       "unused memory low address (0x5) is > high address (0x4)", true},
      {[] { return tmf_add_unused("C", 0, 4, 5) != nullptr; },
       "unused memory range with a delta of 0", true},
      {[] { return tmf_add_line(nullptr, "f", 1, 0, "p", "C") != nullptr; },
       "no object file defined for the line", false},
      {[] { return tmf_add_line("o", "", 1, 0, "p", "C") != nullptr; },
       "no source file defined for the line", false},
      {[] { return tmf_add_line("o", "f", 1, 0, "", "C") != nullptr; },
       "no psect defined for the line", false},
      {[] { return tmf_add_line("o", "f", 1, 0, "p", nullptr) != nullptr; },
       "no class defined for the line", false},
      {[] { return tmf_add_line("o", "f", 0, 0, "p", "C") != nullptr; }, "zero line number", false},
      {[] { return tmf_add_symbol("", 0, 0, "C", 0, "p", "o") != nullptr; },
       "symbol name is NULL or an empty string", false},
      {[] { return tmf_add_symbol("s", 0, 0, "", 0, "p", "o") != nullptr; },
       "symbol's (s) linker class is an empty string", true},
      {[] { return tmf_add_symbol("s", 0, 0, "C", 0, "", "o") != nullptr; },
       "symbol's (s) psect is an empty string", true},
      {[] { return tmf_add_symbol("s", 0, 0, "C", 0, "p", "") != nullptr; },
       "symbol's (s) object file name is an empty string", true},
      {[] { return tmf_add_segment("", 0, 0, 0, 1, 1) != nullptr; },
       "segment name is NULL or an empty string", false},
      {[] { return tmf_add_segment("g", 0, 0, 0, 1, 0) != nullptr; },
       "segment (g) has a zero delta", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // Several cases add psect "p" of object "o"; without fresh tables the later ones would be
    // refused as duplicates.
    tmf_init();
    // The first two cases share one message, so lines left from the first would spoil the count of
    // 1 in the second.
    clear();
    EXPECT_EQ(c.stored, c.add());
    EXPECT_EQ(1u, count(std::string("(1437) TMF error: ") + c.message)) << all();
  }
  // Duplicates: the first record stays.
  tmf_init();
  clear();
  ASSERT_NE(nullptr, tmf_add_psect("o", "p", "C", 0, 1, 1, 1, 1));
  EXPECT_EQ(nullptr, tmf_add_psect("o", "p", "C", 0, 2, 2, 1, 1));
  // The same psect name in another object file is no duplicate.
  EXPECT_NE(nullptr, tmf_add_psect("o2", "p", "C", 0, 2, 2, 1, 1));
  EXPECT_EQ(1u, count("psect (p) from object file \"o\" already defined")) << all();
  EXPECT_NE(nullptr, tmf_add_symbol("s", 1, 0, "C", 0, "p", "o"));
  EXPECT_EQ(nullptr, tmf_add_symbol("s", 2, 0, "C", 0, "p", "o"));
  EXPECT_EQ(1u, count("symbol with the same name (s) already in the table")) << all();
  // The value is still 1, so the refused second symbol did not overwrite the first.
  EXPECT_EQ(1u, tmf_find_symbol("s")->tmfsym_value);
  EXPECT_NE(nullptr, tmf_add_segment("g", 0, 0, 0, 1, 1));
  EXPECT_EQ(nullptr, tmf_add_segment("g", 0, 0, 0, 1, 1));
  EXPECT_EQ(1u, count("segment (g) already defined")) << all();
  tmf_add_dabs("d", 0, 1, 1);
  tmf_add_dabs("d", 0, 2, 1);
  // Looking up a label used twice gives the first reservation, at address 1 and not 2.
  EXPECT_EQ(1u, tmf_find_dabs("d")->tmfd_addr);
  tmf_add_dabs("", 0, 3, 1);
  EXPECT_EQ(1u, count("dabs label is an empty string")) << all();
  tmf_add_split("", "c");
  tmf_add_split("p", nullptr);
  // Both splits lack one of their names, so neither is stored.
  EXPECT_TRUE(tmf_splits().empty());
  EXPECT_EQ(1u, count("parent of a psect split is NULL or an empty string")) << all();
  EXPECT_EQ(1u, count("child of a psect split is NULL or an empty string")) << all();
  // The class keeps the delta of its first range.
  tmf_add_unused("U", 2, 0, 1);
  tmf_add_unused("U", 1, 4, 5);
  EXPECT_EQ(2u, tmf_find_unused("U")->tmfuc_delta);
  // Differing deltas do not cost the class its second range: 0-1 and 4-5 are both there.
  EXPECT_EQ(2u, tmf_find_unused("U")->tmfuc_ranges.size());
}

TEST_F(TmfTest, ReaderReports) {
  std::string head = written();  // the empty file: every section, no records
  // Puts record lines directly below a heading, in a copy of the empty file, so each case spoils
  // one section and leaves the others valid.
  auto with = [&](const std::string &heading, const std::string &lines) {
    std::string t = head;
    size_t at = t.find("\n" + heading + "\n") + heading.size() + 2;
    return t.insert(at, lines);
  };
  // One text is used twice because its bad delta causes two reports: 4294967296 is 2^32, too wide
  // for an unsigned int, and the value that remains is 0, which fails the zero-delta check. Token
  // numbers in the messages count from 0, so the delta of a psect line is token 6.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Did not find section %PSECTS"},
      {"%TMF\n", "Did not find section %PSECTS"},
      {head.substr(0, head.find("%SYMTAB")), "Did not find section %SYMTAB"},
      {with("%PSECTS", "$o\np C 0 0 0 1 4294967296\n"),
       "value of token 6 (base 10) is wider than unsigned int"},
      {with("%PSECTS", "$o\np C 0 0 0 1 4294967296\n"), "psect with a zero delta"},
      {with("%PSECTS", "p C 0 0 0 1 1\n"), "psect defined outside of an object file"},
      {with("%PSECTS", "$o\np C 0 0 0 1 1\np C 0 0 0 1 1\n"), "duplicate psect entry"},
      {with("%PSECTS", "$o\np C 0 0 0 1x 1\n"), "token 5 is not unsigned long of base 16"},
      {with("%PSECTS", "$o\np C 0 0 0\n"), "no token at index 6"},
      {with("%UNUSED", "C 10 1\n"), "token 1 is not a valid range token"},
      {with("%UNUSED", "C 10-2Z 1\n"),
       "high address of token 1 is not an unsigned long of base 16"},
      {with("%LINETAB", "$o\n10 p C 12:f.c\n"), "missing line:file token"},
      {with("%LINETAB", "$o\n10 p C >12\n"), "Invalid line:file token"},
      {with("%LINETAB", "$o\n10 p C >0:f.c\n"), "zero line number"},
      {with("%LINETAB", "$o\n10 p C >1x:f.c\n"),
       "line number (1x) is not an unsigned long of base 10"},
      {with("%LINETAB", "10 p C >1:f.c\n"), "no object file defined for the line"},
      {with("%SPLITSTAB", "parent\n"), "child of a psect split is NULL or an empty string"},
      {with("%NOTES", "$n 4\nA0 A1\nA2\n"), "note-psect \"n\" has length 4, but read only 3 bytes"},
      {with("%NOTES", "A0\n"), "missing note-psect name and length"},
      {with("%NOTES", "$n 0\n"), "note-psect cannot have zero length"},
      {with("%NOTES", "$n 17\n0 1 2 3 4 5 6 7 8 9 A B C D E F 10\n"),
       "line must contain (0,16] bytes of data"},
      {with("%NOTES", "$n 1\n1FF\n"), "value of token 0 (base 16) is wider than unsigned char"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    clear();
    readText(c.text);
    // Just one line may hold the message, but other reports are allowed beside it; the result of
    // the read is not checked.
    EXPECT_EQ(1u, count("(1437) TMF error: " + c.message)) << all();
  }
}

TEST_F(TmfTest, ReaderValues) {
  std::string head = written();
  std::string t = head;
  // 10 is the length of "\n%LINETAB\n", so the records go right after the heading.
  size_t at = t.find("\n%LINETAB\n") + 10;
  t.insert(at, "$o\n20 p C >5:/a dir/x:y.c\n10 p C >4:/a.c\n");
  // Searched for only now, because the insertion above moved everything behind it.
  at = t.find("\n%SYMTAB\n") + 9;
  t.insert(at, "s 10 -1A C 0 p o\n");
  ASSERT_EQ(1, readText(t));
  // The adjustment is read as signed hex: -1A is -(16 + 10) = -26.
  EXPECT_EQ(-26, tmf_find_symbol("s")->tmfsym_loadadj);
  std::vector<const TmfLine *> lines = tmf_lines_of("o");
  ASSERT_EQ(2u, lines.size());
  // The file lists address 20 before 10, so this shows that the lines come back in order of
  // address.
  EXPECT_EQ(0x10u, lines[0]->tmfln_addr);
  EXPECT_STREQ("/a dir/x:y.c", lines[1]->tmfln_file);
  // begin() is enough because "o" is the only object with lines. The flag is 1 after the ordered
  // query and goes back to 0 when a line is added, as the new one may be out of order.
  EXPECT_EQ(1, tmf_state.lines.begin()->second.tmflo_sorted);
  tmf_add_line("o", "/b.c", 1, 0, "p", "C");
  EXPECT_EQ(0, tmf_state.lines.begin()->second.tmflo_sorted);
  // A missing section leaves nothing to query.
  ASSERT_EQ(0, readText(head.substr(0, head.find("%DABS"))));
  EXPECT_TRUE(tmf_symbols().empty());
  EXPECT_EQ(nullptr, tmf_find_symbol("s"));
  // The reports name the file and the line.
  clear();
  // The zero delta of segment g is the single thing to report in this text, so the path with its
  // colon is expected once.
  readText(t.insert(t.find("\n%SEGMENTS\n") + 11, "g 0 0 0 1 0\n"));
  EXPECT_EQ(1u, count(path("in.tmf") + ":")) << all();
}

TEST_F(TmfTest, FunctionRanges) {
  fill();
  // Entry 0x100 in text (0x100-0x11F), end 0x208 in its split text2.
  std::vector<TmfRange> f = tmf_function_ranges("_f");
  // The first range runs from the entry to the end of text, 0x100 + 0x20 - 1 = 0x11F; the second
  // runs from the start of text2 up to and including the end label.
  EXPECT_EQ((std::vector<TmfRange>{{0x100, 0x11F}, {0x200, 0x208}}), f);
  EXPECT_EQ(0x20u + 9, tmf_function_size("_f"));
  // Both ends in one psect are included.
  EXPECT_EQ((std::vector<TmfRange>{{0x140, 0x147}}), tmf_function_ranges("_g"));
  // 0x147 - 0x140 + 1 = 8, with both ends counted.
  EXPECT_EQ(8u, tmf_function_size("_g"));
  // No end symbol: nothing; an unknown psect: 0-0.
  tmf_add_symbol("_noend", 0x100, 0, "CODE", 0, "text", "a.obj");
  EXPECT_TRUE(tmf_function_ranges("_noend").empty());
  tmf_add_symbol("_nopsect", 0x100, 0, "CODE", 0, "other", "a.obj");
  // _nopsect has no end symbol either, yet its unknown psect gives the range 0-0, which counts as
  // one address.
  EXPECT_EQ(1u, tmf_function_size("_nopsect"));
  EXPECT_TRUE(tmf_function_ranges("_absent").empty());
}

// tmf_function_code_ranges leaves out the address of the end label, which tmf_function_ranges
// includes. Each case checks the code ranges next to the size that still counts the label, so the
// two cannot drift together unnoticed.
TEST_F(TmfTest, FunctionCodeRangesStopBeforeTheEndLabel) {
  fill();
  // One byte; an end label at the entry; an end label at the first
  // address of the split psect.
  tmf_add_symbol("_one", 0x141, 0, "CODE", 0, "text", "b.obj");
  // The label follows directly on the entry: the code is 0x141 alone, while the reported size is
  // 2.
  tmf_add_symbol("__end_of_one", 0x142, 0, "CODE", 0, "text", "b.obj");
  tmf_add_symbol("_empty", 0x144, 0, "CODE", 0, "text", "b.obj");
  // With the label at the entry itself no code is left, so the list is empty, but the size is 1.
  tmf_add_symbol("__end_of_empty", 0x144, 0, "CODE", 0, "text", "b.obj");
  tmf_add_symbol("_h", 0x110, 0, "CODE", 0, "text", "a.obj");
  // Stopping before 0x200 leaves nothing of text2, so only 0x110-0x11F remains and no empty second
  // range may appear. The size is 0x10 + 1 = 17.
  tmf_add_symbol("__end_of_h", 0x200, 0, "CODE", 0, "text2", "a.obj");
  tmf_add_symbol("_noend", 0x100, 0, "CODE", 0, "text", "a.obj");
  tmf_add_symbol("_nopsect", 0x100, 0, "CODE", 0, "other", "a.obj");
  struct Case {
    const char *label;
    std::vector<TmfRange> code;
    // One more than the addresses in `code` where an end label exists: 41 against 40 for _f.
    // Without a label the two agree, as for _noend (0) and _nopsect (1).
    uint64_t reportedSize;
  };
  const Case cases[] = {
      {"_f", {{0x100, 0x11F}, {0x200, 0x207}}, 0x20 + 9},
      {"_g", {{0x140, 0x146}}, 8},
      {"_one", {{0x141, 0x141}}, 2},
      {"_empty", {}, 1},
      {"_h", {{0x110, 0x11F}}, 0x10 + 1},
      {"_noend", {}, 0},
      {"_nopsect", {{0, 0}}, 1},
      {"_absent", {}, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.code, tmf_function_code_ranges(c.label)) << c.label;
    // The function report keeps counting the end label's address.
    EXPECT_EQ(c.reportedSize, tmf_function_size(c.label)) << c.label;
  }
}

TEST_F(TmfTest, Identification) {
  std::string p = path("x.tmf");
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // fopen reads it.
  std::ofstream(p) << "# comment\n\n%TMF\n";
  FILE *f = fopen(p.c_str(), "r");
  // Comment lines and blank lines may come before the %TMF line.
  EXPECT_TRUE(tmf_isTMF(f));
  fclose(f);
  // Opening the stream again empties the file, so nothing of the earlier text is left.
  std::ofstream(p) << "%TMX\n";
  f = fopen(p.c_str(), "r");
  EXPECT_FALSE(tmf_isTMF(f));
  fclose(f);
  EXPECT_FALSE(tmf_isTMF(nullptr));
  // A last line without its newline is not a line.
  std::ofstream(p) << "one\ntwo";
  f = fopen(p.c_str(), "r");
  // The newline stays part of the returned line.
  EXPECT_EQ("one\n", read_line_alloc(f).value_or("none"));
  EXPECT_FALSE(read_line_alloc(f).has_value());
  fclose(f);
}
