// The debug model of tarvish, its encodings and its text formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "encode.h"
#include "formats.h"
#include "model.h"
#include "segment.h"
#include "settings.h"

namespace {

// Thrown by the cleanup handler that restartMessages installs, so a fatal message unwinds to an
// EXPECT_THROW instead of ending the test program.
struct FatalEnd {};

// Every line the message system emits ends up here. The list is a function-local static, so the
// line callback reaches it without a capture, and it outlives each fixture object; restartMessages
// empties it between cases.
std::vector<std::string> &messages() {
  static std::vector<std::string> m;
  return m;
}

// The code under test keeps its state in globals, so SetUp puts settings, model and segments back
// to empty before each case. The static helpers turn texts into streams for the readers and
// identifiers, collect what the writers produce, and build segments and data blocks.
class Tarvish : public ::testing::Test {
 protected:
  void SetUp() override {
    restartMessages();
    tarv_settings = {};
    // Code and data get different spaces. Space 0 is also the default of the segment helper, so a
    // psect put in space 1 stays out of the segments made here.
    tarv_settings.codeSpaces = {0};
    tarv_settings.dataSpaces = {1};
    dbg_model = {};
    dbg_segments = {};
  }
  void TearDown() override { alert_setFunc(nullptr); }

  // The message system as at start-up (also after a fatal message ended a
  // case), with every line kept.
  static void restartMessages() {
    alert_reset();
    alert_setComponent("tarvish");
    alert_setCleanup([](int) { throw FatalEnd{}; });
    alert_setFunc([](const char *line) { messages().push_back(line); });
    alert_setWarningLevel(-9);
    // Cleared last, so lines emitted while the message system is being set up do not count for the
    // case.
    messages().clear();
  }

  // Looks for a substring in any kept line. Cases pass the message number with its parentheses, so
  // they do not depend on the wording, and "(635)" cannot match inside a longer number.
  static bool reported(const std::string &part) {
    for (const std::string &l : messages())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // A stream holding `text`, positioned at its start.
  static FILE *stream(const std::string &text) {
    FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Besides going back to the start, the reposition is required by C between writing to an
    // update stream and reading from it.
    std::rewind(f);
    return f;
  }

  // Runs a writer on a memory stream and returns its output; the writer's own result is dropped.
  static std::string written(bool (*write)(FILE *, const char *)) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    write(f, "out");
    // The buffer pointer and length are only dependable after a flush or close, so the stream is
    // closed before the string is built. The buffer then belongs to the caller, hence the free.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }

  // Runs a reader on a text and returns its verdict. The name "in.x" matters: symbols that precede
  // any file name in a symbol file are filed under it.
  static bool read(bool (*reader)(FILE *, const char *), const std::string &text) {
    FILE *f = stream(text);
    bool r = reader(f, "in.x");
    std::fclose(f);
    return r;
  }

  static bool identify(bool (*identifier)(FILE *), const std::string &text) {
    FILE *f = stream(text);
    bool r = identifier(f);
    std::fclose(f);
    return r;
  }

  // Numbers are 1-based and follow the current count. The result is looked up by name because
  // add_segment may cut the segment or, when the name is taken, not add it at all.
  static DbgSegment *segment(const char *name, uint64_t load, uint64_t size, uint32_t space = 0) {
    DbgSegment t;
    t.number = static_cast<uint32_t>(dbg_segments.segments.size() + 1);
    t.name = name;
    t.linkAddress = t.loadAddress = load;
    t.size = size;
    t.space = space;
    t.flags = PDB_WRITE;
    add_segment(t);
    return segment_find(name);
  }

  // Fills a block with bytes that count up from `first`, modulo 256. With the default start each
  // byte equals its offset in the block, so after a cut or join a case can tell where a byte came
  // from.
  static void data(uint64_t address, size_t length, uint8_t first = 0) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    add_data(address, length, bytes.data(), 0);
  }
};

// ---------------------------------------------------------------------------
// Encodings

TEST_F(Tarvish, FixedWidthIntegersFollowTheByteOrderAtEachCall) {
  uint8_t b[16];
  put32(b, 0x12345678);
  EXPECT_EQ(0, std::memcmp(b, "\x78\x56\x34\x12", 4));
  EXPECT_EQ(0x12345678u, get32(b));
  // The order is changed between calls on purpose: the put and get functions have to look at it
  // each time, not once at the start.
  encode_state.byteOrder = 1;
  put32(b, 0x12345678);
  EXPECT_EQ(0, std::memcmp(b, "\x12\x34\x56\x78", 4));
  EXPECT_EQ(0x12345678u, get32(b));
  // put16 returns the position just after what it wrote, here two bytes on.
  EXPECT_EQ(b + 2, put16(b, 0xA1B2));
  EXPECT_EQ(0xA1, b[0]);
  // The low half is the first argument, yet in this byte order the high half comes first in the
  // buffer: b[0] is the top byte of the second argument and b[15] the lowest byte of the first.
  put128(b, 0x0102030405060708ull, 0x1112131415161718ull);
  EXPECT_EQ(0x11, b[0]);
  EXPECT_EQ(0x08, b[15]);
  uint64_t lo, hi;
  get128(b, &lo, &hi);
  EXPECT_EQ(0x0102030405060708ull, lo);
  EXPECT_EQ(0x1112131415161718ull, hi);
  // SetUp does not touch encode_state, so the default order is put back here for the cases that
  // follow.
  encode_state.byteOrder = 0;
  put64(b, 0x0102030405060708ull);
  EXPECT_EQ(0x08, b[0]);
  EXPECT_EQ(0x0102030405060708ull, get64(b));
}

TEST_F(Tarvish, Leb128) {
  uint8_t buf[16], *p = buf;
  // 624485 is 0x98765. Its 7-bit groups from the low end are 0x65, 0x0E and 0x26; all but the last
  // get the 0x80 continuation bit, giving E5 8E 26. Both put and get move the pointer they are
  // given.
  EXPECT_EQ(3u, uleb128_put(&p, 624485));
  EXPECT_EQ(0, std::memcmp(buf, "\xE5\x8E\x26", 3));
  const uint8_t *q = buf;
  EXPECT_EQ(624485u, uleb128_get(&q));
  EXPECT_EQ(buf + 3, q);
  p = buf;
  // The groups are 0x40, 0x3B and 0x78. Bit 6 of the last byte is the sign, so 0x78 counts as -8:
  // -8 * 16384 + 59 * 128 + 64 = -123456.
  EXPECT_EQ(3u, sleb128_put(&p, -123456));
  EXPECT_EQ(0, std::memcmp(buf, "\xC0\xBB\x78", 3));
  q = buf;
  EXPECT_EQ(-123456, sleb128_get(&q));
  // a five-byte negative number sign-extends over all 64 bits
  p = buf;
  // This is -2^34, the lowest value that fits the 35 bits of five groups. Its sign bit lies above
  // bit 31, so 32-bit arithmetic in the decoder would lose it.
  EXPECT_EQ(5u, sleb128_put(&p, -0x400000000ll));
  q = buf;
  EXPECT_EQ(-0x400000000ll, sleb128_get(&q));
  // the boundaries of the one-byte signed form
  for (int64_t v : {63ll, 64ll, -64ll, -65ll, 0ll, -1ll}) {
    p = buf;
    unsigned n = sleb128_put(&p, v);
    // 64 needs a second byte although it fits in seven bits: as the single byte 0x40 it would have
    // the sign bit set and read back as -64.
    EXPECT_EQ((v >= -64 && v <= 63) ? 1u : 2u, n) << v;
    q = buf;
    EXPECT_EQ(v, sleb128_get(&q));
  }
}

TEST_F(Tarvish, HexDigitsPairsAndWords) {
  EXPECT_EQ(10u, hex_digit('a'));
  EXPECT_EQ(15u, hex_digit('F'));
  // 65535 is the failure value of hex_digit and hex_byte. It lies outside the range of a digit or
  // a byte, and one bad digit spoils the whole pair.
  EXPECT_EQ(65535u, hex_digit('g'));
  EXPECT_EQ(0x1Fu, hex_byte("1f"));
  EXPECT_EQ(65535u, hex_byte("1G"));
  EXPECT_EQ(65535u, hex_byte(""));
  EXPECT_EQ(0xABCDu, hex_word("AbCd"));
  // The word is high * 256 + low with nothing clipped, so a bad half lifts the sum above 0xFFFF,
  // the largest good word: 0xAB00 + 0xFFFF = 0x1AAFF. Comparing with 0xFFFF is therefore enough to
  // detect failure.
  EXPECT_EQ(0xAB00u + 65535u, hex_word("ABxx"));
  EXPECT_EQ(0xFFFF00u + 0xCDu, hex_word("xxCD"));
  EXPECT_GT(hex_word("A"), 0xFFFFu);  // a short text is no word
}

TEST_F(Tarvish, HexDumpPadsAShortLastLine) {
  uint8_t bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>('A' + i);
  // Not printable, so the text column has to show a dot in its place.
  bytes[1] = 0x7F;
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  hex_dump(f, 0x100, 16, bytes, 20, "%04lX:", true);
  // Zero bytes print nothing, not even an address; the expected text below holds only the two
  // lines of the first call.
  hex_dump(f, 0, 16, bytes, 0, "%04lX:", true);
  std::fclose(f);
  std::string out(buf, len);
  std::free(buf);
  // Twenty bytes at 16 a line leave four for the second line. The 12 missing ones are padded with
  // three columns each, so that the text column stays aligned.
  std::string expect =
      "0100: 41 7F 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 A.CDEFGHIJKLMNOP\n"
      "0110: 51 52 53 54" +
      std::string(12 * 3, ' ') + " QRST\n";
  EXPECT_EQ(expect, out);
}

// ---------------------------------------------------------------------------
// Model

TEST_F(Tarvish, SymbolTablesKeepTheFirstAndSkipFNamesByAddress) {
  DbgSymbol s;
  s.name = "x";
  s.value = 0x10;
  add_symbol(s);
  s.value = 0x20;
  add_symbol(s);
  s.name = "Fsym";
  s.value = 0x30;
  add_symbol(s);
  // By name the first "x" wins, but the second is not lost: the search for address 0x20 below
  // still finds it. "Fsym" is the reverse, known by name and absent from the address search.
  EXPECT_EQ(0x10u, symbol_by_name("x")->value);
  EXPECT_NE(nullptr, symbol_by_name("Fsym"));
  EXPECT_EQ(nullptr, symbol_by_address(0x30));
  EXPECT_STREQ("x", symbol_by_address(0x20)->name);
  // File names are compared without regard to case, and a name already known gives back its
  // existing number.
  EXPECT_EQ(add_file("Main.c"), add_file("main.C"));
  EXPECT_NE(add_file("main.c"), add_file("other.c"));
  tarv_settings.stripExtensions = true;
  // With stripping on, both names reduce to "a". The lookup strips its argument as well, which is
  // why "a.lst" finds the same file.
  EXPECT_EQ(add_file("a.obj"), add_file("a.o"));
  EXPECT_STREQ("a", find_file("a.lst")->name);
}

TEST_F(Tarvish, PsectsRangesAndFlags) {
  DbgPsect *code = tarv_add_psect("text", 0, 2);
  EXPECT_EQ(PDB_WRITE, code->flags);
  EXPECT_EQ(PDB_WRITE | PDB_NOSPACE, tarv_add_psect("bss", 1, 1)->flags);
  EXPECT_EQ(code, tarv_add_psect("text", 0, 2));
  DbgPsectRange *r = tarv_add_psect_range(code, 0x10, 0x20, 0x10, "a.obj");
  // The psect was made with 2 as its last argument, and the range is kept in units scaled by it:
  // 0x10 becomes 0x20, and the exclusive end 0x20 becomes the inclusive 0x3F. Lookups take
  // unscaled addresses, so 0x1F is inside and 0x20 is just past the end, accepted only when the
  // last argument is true.
  EXPECT_EQ(0x20u, r->start);
  EXPECT_EQ(0x3Fu, r->end);
  EXPECT_EQ(r, psect_range_find(code, 0x1F, false));
  EXPECT_EQ(nullptr, psect_range_find(code, 0x20, false));
  EXPECT_EQ(r, psect_range_find(code, 0x20, true));
  tarv_settings.psectFlagsGiven = true;
  tarv_settings.psectFlags["cfg"] = PDB_SKIP;
  // Flags given in the settings replace the computed ones entirely; PDB_WRITE is not added to
  // them.
  EXPECT_EQ(PDB_SKIP, tarv_add_psect("cfg", 0, 1)->flags);
  DbgPsect *b = tarv_add_psect("bound", 0, 1);
  // A psect without bounds reports an end of all ones; setting its start is enough to give it a
  // range.
  EXPECT_EQ(~uint64_t{0}, psect_get_end(b));
  psect_set_start(b, 5);
  EXPECT_EQ(1u, psect_range_count(b));
  UniqueNameTable names;
  EXPECT_STREQ("x", unique_name(&names, "x"));
  EXPECT_STREQ("x1", unique_name(&names, "x"));
  EXPECT_STREQ("x2", unique_name(&names, "x"));
  EXPECT_STREQ("y", unique_name(&names, "y"));
}

TEST_F(Tarvish, LineEndsAndTheLineAddressSearch) {
  uint32_t f = add_file("m.c");
  for (auto [line, address] : {std::pair{6, 0x100}, {9, 0x104}, {12, 0x300}}) {
    DbgLine l;
    l.file = f;
    l.line = static_cast<uint64_t>(line);
    l.address = static_cast<uint64_t>(address);
    add_line(l);
  }
  compute_line_ends();
  EXPECT_EQ(0x103u, dbg_model.lines[0]->endAddress);
  EXPECT_EQ(0x104u, dbg_model.lines[1]->endAddress);
  EXPECT_EQ(0x300u, dbg_model.lines[2]->endAddress);
  EXPECT_TRUE(reported("(1289)"));
  DbgFile *file = file_by_number(f);
  // The per-file line list is filled by hand here, ahead of the searches by file and line.
  for (auto &l : dbg_model.lines) file->lines.push_back(l.get());
  uint64_t a = 0;
  EXPECT_EQ(-1, line_address_exact("m.c", 7, &a, nullptr));
  EXPECT_EQ(0x104u, a);
  EXPECT_EQ(1, line_address_exact("m.c", 6, &a, nullptr));
  EXPECT_EQ(0x100u, a);
  EXPECT_EQ(0, line_address_exact("m.c", 13, &a, nullptr));
  EXPECT_EQ(0, line_address_exact("/src/m.c", 9, &a, nullptr));
  // Unlike the exact form, line_address also matches when the path given has a directory that the
  // stored name lacks.
  EXPECT_EQ(1, line_address("/src/m.c", 9, &a, nullptr));
  DbgAddrRange high{0x200, 0x400, nullptr};
  EXPECT_EQ(-1, line_address_exact("m.c", 10, &a, &high));
  EXPECT_EQ(0x300u, a);
  EXPECT_EQ(0, line_address_exact("m.c", 9, &a, &high) == 1 && a == 0x104);
}

// ---------------------------------------------------------------------------
// Segments and placement

TEST_F(Tarvish, ABlockAcrossTwoSegmentsIsCutAtTheBoundary) {
  segment("low", 0x000, 0x100);
  segment("high", 0x100, 0x100);
  data(0xF0, 0x20);
  map_data_list_to_segments();
  ASSERT_EQ(2u, dbg_segments.data.size());
  EXPECT_EQ(1u, dbg_segments.data[0]->da_seg);
  EXPECT_EQ(0xF0u, dbg_segments.data[0]->address);
  EXPECT_EQ(0x10u, dbg_segments.data[0]->da_len);
  EXPECT_EQ(2u, dbg_segments.data[1]->da_seg);
  EXPECT_EQ(0x100u, dbg_segments.data[1]->address);
  // The block's bytes count up from 0, so a first byte of 0x10 shows that the second piece begins
  // right after the 16 bytes left in the first segment.
  EXPECT_EQ(0x10, dbg_segments.data[1]->bytes[0]);
  // each block is narrower than its segment: both segments are narrowed
  EXPECT_STREQ("low$0", segment_by_number(1)->name);
  EXPECT_EQ(0xF0u, segment_by_number(1)->loadAddress);
  EXPECT_STREQ("high$0", segment_by_number(2)->name);
}

TEST_F(Tarvish, StrayDataGrowsTheLastStraySegment) {
  tarv_settings.codeSpaces = {3, 0};
  tarv_settings.codeDelta = 2;
  data(0x1000, 8);
  data(0x1008, 8);
  data(0x2000, 4);
  map_data_list_to_segments();
  DbgSegment *first = segment_find("_stray_data_0_");
  ASSERT_NE(nullptr, first);
  // The blocks at 0x1000 and 0x1008 touch, so the second extends the stray segment to 16 bytes.
  // The one at 0x2000 leaves a gap and gets a segment of its own.
  EXPECT_EQ(0x10u, first->size);
  EXPECT_EQ(0u, first->space);
  EXPECT_EQ(2u, first->delta);
  EXPECT_NE(nullptr, segment_find("_stray_data_1_"));
  ASSERT_EQ(2u, dbg_segments.data.size());  // the touching blocks were joined
  EXPECT_EQ(16u, dbg_segments.data[0]->da_len);
  // Byte 15 is the last one of the second block, whose bytes count from 0 again: 7 + 8 = 15.
  EXPECT_EQ(15, dbg_segments.data[0]->bytes[15] + 8);
}

TEST_F(Tarvish, TwoBlocksOfOneSegmentNarrowItInTwo) {
  segment("text", 0, 0x1000);
  segment("other", 0x2000, 0x100);
  data(0x10, 4);
  data(0x800, 4);
  map_data_list_to_segments();
  ASSERT_EQ(3u, dbg_segments.segments.size());
  // The first block's part keeps the place and number of the old segment, while the second is
  // appended with the next free number. "other" thus keeps its number, and the second block has to
  // refer to segment 3.
  EXPECT_STREQ("text$0", dbg_segments.segments[0]->name);
  EXPECT_EQ(1u, dbg_segments.segments[0]->number);
  EXPECT_EQ(0x10u, dbg_segments.segments[0]->loadAddress);
  EXPECT_EQ(4u, dbg_segments.segments[0]->size);
  EXPECT_STREQ("other", dbg_segments.segments[1]->name);
  EXPECT_STREQ("text$1", dbg_segments.segments[2]->name);
  EXPECT_EQ(3u, dbg_segments.segments[2]->number);
  EXPECT_EQ(3u, dbg_segments.data[1]->da_seg);
}

TEST_F(Tarvish, OneBlockAloneNarrowsNothing) {
  segment("text", 0, 0x1000);
  data(0x10, 4);
  map_data_list_to_segments();
  // With a single block of data the segment keeps its name and full size, even though the block
  // covers only 4 of its 0x1000 bytes.
  EXPECT_STREQ("text", dbg_segments.segments[0]->name);
  EXPECT_EQ(0x1000u, dbg_segments.segments[0]->size);
  EXPECT_EQ(1u, dbg_segments.data[0]->da_seg);
}

TEST_F(Tarvish, SegmentsGatherPsectsOfTheirSpaceAndCutAtFlagChanges) {
  tarv_settings.psectFlagsGiven = true;
  tarv_settings.psectFlags = {
      {"init", PDB_WRITE}, {"text", PDB_WRITE | PDB_EXEC}, {"cfg", PDB_SKIP}, {"data", PDB_WRITE}};
  // "text" is added before "init" although it lies higher, so the gathering cannot rely on the
  // order in which psects were added.
  tarv_add_psect_range(tarv_add_psect("text", 0, 1), 0x100, 0x200, 0x100, nullptr);
  tarv_add_psect_range(tarv_add_psect("init", 0, 1), 0x000, 0x100, 0x000, nullptr);
  tarv_add_psect_range(tarv_add_psect("cfg", 0, 1), 0x300, 0x310, 0x300, nullptr);
  tarv_add_psect_range(tarv_add_psect("data", 1, 1), 0x000, 0x100, 0x000, nullptr);
  segment("CODE", 0, 0x1000);
  // CODE spans init, text and cfg, but the flags change at 0x100. It therefore shrinks to init,
  // and text becomes a segment named after its psect. cfg is marked to be skipped, and data has
  // matching addresses but another space, so neither shows up.
  ASSERT_EQ(2u, dbg_segments.segments.size());
  DbgSegment *code = segment_find("CODE");
  EXPECT_EQ(PDB_WRITE, code->flags);
  EXPECT_EQ(0x100u, code->size);
  ASSERT_EQ(1u, code->ranges->size());
  EXPECT_STREQ("init", (*code->ranges)[0].sr_psect->name);
  DbgSegment *text = segment_find("text");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(2u, text->number);
  EXPECT_EQ(0x100u, text->linkAddress);
  EXPECT_EQ(PDB_WRITE | PDB_EXEC, text->flags);
  EXPECT_EQ(1u, text->ranges->size());
  // a second segment of a taken name is not added
  segment("CODE", 0x5000, 0x10);
  EXPECT_EQ(2u, dbg_segments.segments.size());
  EXPECT_STREQ("CODE_1", unique_segment_name("CODE"));
  EXPECT_EQ(2u, segment_for_address(0x180, 2, 1));
  // No segment holds 0x9000, so the second argument comes back as the answer.
  EXPECT_EQ(7u, segment_for_address(0x9000, 7, 1));
}

TEST_F(Tarvish, SplitData) {
  data(0x100, 10);
  // The pointer stays good through the splits: the list holds its blocks through owning pointers,
  // so growing it does not move them.
  DbgData *b = dbg_segments.data[0].get();
  split_data(b, 10);  // the whole block: nothing happens
  EXPECT_EQ(1u, dbg_segments.data.size());
  // A positive count cuts from the front. The original object keeps the rest, now starting at
  // 0x103, and the cut-off head goes to the end of the list as a new block.
  split_data(b, 3);
  EXPECT_EQ(0x103u, b->address);
  EXPECT_EQ(7u, b->da_len);
  EXPECT_EQ(3, b->bytes[0]);
  // A negative count cuts from the back: of the seven bytes left, the last two move to a new block
  // at 0x108.
  split_data(b, -2);
  EXPECT_EQ(5u, b->da_len);
  ASSERT_EQ(3u, dbg_segments.data.size());
  EXPECT_EQ(0x100u, dbg_segments.data[1]->address);
  EXPECT_EQ(0x108u, dbg_segments.data[2]->address);
  EXPECT_EQ(8, dbg_segments.data[2]->bytes[0]);
}

// ---------------------------------------------------------------------------
// Intel HEX and S-records

TEST_F(Tarvish, IntelHexRecordsAcrossA64KBoundary) {
  data(0xFFF8, 40);
  std::string out = written(ihex_write);
  std::vector<std::string> lines;
  // Relies on each line ending in a newline. Without one, find gives npos, and npos + 1 wraps to
  // 0, which would start the loop over.
  for (size_t at = 0; at < out.size();) {
    size_t nl = out.find('\n', at);
    lines.push_back(out.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(5u, lines.size());
  // The 40 bytes are split 16, 16 and 8. The first record starts below 64K and runs over the
  // boundary uncut; the extended address record comes before the first one that starts beyond it,
  // at 0x10008.
  EXPECT_EQ(0u, lines[0].rfind(":10FFF800", 0));
  EXPECT_EQ(":020000040001F9", lines[1]);
  EXPECT_EQ(0u, lines[2].rfind(":10000800", 0));
  EXPECT_EQ(0u, lines[3].rfind(":08001800", 0));
  EXPECT_EQ(":00000001FF", lines[4]);
  // the first record's checksum
  unsigned sum = 0;
  // Starts after the colon and takes two digits at a time, checksum included; a correct record
  // sums to 0 modulo 256.
  for (size_t i = 1; i < lines[0].size(); i += 2) sum += hex_byte(lines[0].c_str() + i);
  EXPECT_EQ(0u, sum & 0xFF);
}

TEST_F(Tarvish, IntelHexExtendedAddressOnlyWhenNeeded) {
  data(0x20, 1, 0xAB);
  data(0x300000, 1, 0xCD);
  // Address 0x20 needs no extended record, while 0x300000 needs its upper half 0030 first. For the
  // first checksum, 01 + 20 + AB = CC, and 0x100 - 0xCC = 0x34.
  EXPECT_EQ(":01002000AB34\n:020000040030CA\n:01000000CD32\n:00000001FF\n", written(ihex_write));
}

TEST_F(Tarvish, SRecordsTakeTheAddressWidthTheyNeed) {
  data(0x1234, 2, 0x11);
  data(0x123456, 1, 0x22);
  data(0x12345678, 1, 0x33);
  // S1, S2 and S3 carry addresses of two, three and four bytes. The count covers address, data and
  // checksum, so 2 + 2 + 1 = 05 in the first line, and the checksum is the complement of the sum:
  // 05 + 12 + 34 + 11 + 12 = 6E gives 91.
  EXPECT_EQ(
      "S1051234111291\r\n"
      "S205123456223C\r\n"
      "S3061234567833B2\r\n",
      written(s19_write));
}

TEST_F(Tarvish, IntelHexReading) {
  // without an end record the file is read to its end
  EXPECT_TRUE(read(ihex_read, ":020000040001F9\n:020010000102EB\n"));
  ASSERT_EQ(1u, dbg_segments.data.size());
  // The extended linear address supplies the upper 16 bits: 0x0001 << 16, plus the offset 0x0010.
  EXPECT_EQ(0x10010u, dbg_segments.data[0]->address);
  dbg_segments = {};
  // extended segment addresses, start records and the end record
  EXPECT_TRUE(
      read(ihex_read,
           ":020000021000EC\n:0400000300001234B3\n:01000000AA55\n:00000001FF\n:01000000BB44\n"));
  ASSERT_EQ(1u, dbg_segments.data.size());
  // A segment address counts in units of 16 bytes, so 0x1000 stands for 0x10000. The start record
  // adds no data, and the record after the end record is not read.
  EXPECT_EQ(0x10000u, dbg_segments.data[0]->address);
  // a full record of 255 bytes is read
  dbg_segments = {};
  std::string full = ":FF000000";
  // Starts with the length byte, as address and type are zero. The 255 ones bring it to 0x1FE, so
  // the checksum is 02.
  unsigned sum = 0xFF;
  for (int i = 0; i < 255; ++i) full += "01", ++sum;
  char ck[3];
  std::snprintf(ck, sizeof ck, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  EXPECT_TRUE(read(ihex_read, full + ck + "\n"));
  ASSERT_EQ(1u, dbg_segments.data.size());
  EXPECT_EQ(255u, dbg_segments.data[0]->da_len);
}

TEST_F(Tarvish, MalformedIntelHexIsReportedNeverOverread) {
  struct Case {
    const char *what;
    std::string text;
    const char *message;
  };
  // Message 635 stands for a malformed record and 636 for a wrong checksum. The megabyte of 'A'
  // gets 636 because its start is a well-formed record: length 0xAA means 175 bytes in all, and
  // 175 * 0xAA = 0x7436 does not end in 00.
  const std::vector<Case> cases = {
      {"no colon", ":0100000001FE\nxyz\n", "(635)"},
      {"bad digit", ":01000000G1FE\n", "(635)"},
      {"short record", ":10000000AABB\n", "(635)"},
      {"huge length", ":FF000000AA\n", "(635)"},
      {"no checksum", ":0100000001\n", "(635)"},
      {"bad checksum", ":0100000001FF\n", "(636)"},
      {"empty line", "\n", "(635)"},
      {"one megabyte line", ":" + std::string(1 << 20, 'A') + "\n", "(636)"},
      {"one megabyte of garbage", std::string(1 << 20, 'x'), "(635)"},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so that a message from an earlier one cannot satisfy the check.
    messages().clear();
    dbg_segments = {};
    EXPECT_FALSE(read(ihex_read, c.text)) << c.what;
    EXPECT_TRUE(reported(c.message)) << c.what;
  }
  // the blocks read before the fault stay
  EXPECT_FALSE(read(ihex_read, ":0100000001FE\n:01000000\n"));
  EXPECT_EQ(1u, dbg_segments.data.size());
}

TEST_F(Tarvish, SRecordReading) {
  EXPECT_TRUE(read(s19_read, "S00600004844521B\nS1051234111292\nS5030001FB\nS1051240111286\n"));
  ASSERT_EQ(1u, dbg_segments.data.size());  // nothing after S5 is read
  EXPECT_EQ(0x1234u, dbg_segments.data[0]->address);
  EXPECT_EQ(2u, dbg_segments.data[0]->da_len);
  dbg_segments = {};
  // A carriage return before the newline is accepted, and S2 brings a three-byte address.
  EXPECT_TRUE(read(s19_read, "S2051234562246\r\nS9031234B6\r\n"));
  EXPECT_EQ(0x123456u, dbg_segments.data[0]->address);
  // an empty last line ends the file quietly
  messages().clear();
  // The result is ignored here; only the silence is checked. An empty line followed by another
  // record is a fault, as the malformed cases show.
  read(s19_read, "S1051234111292\n\n");
  EXPECT_TRUE(messages().empty());
}

TEST_F(Tarvish, MalformedSRecordsStopWithAWarning) {
  struct Case {
    const char *what;
    std::string text;
  };
  // All of these end in the same warning. In "S1011234" the count of 1 leaves room for the
  // checksum alone, while S1 needs at least 3 with its two address bytes.
  const std::vector<Case> cases = {
      {"not an S-record", "S1051234111292\n:00000001FF\n"},
      {"empty line inside", "S1051234111292\n\nS1051240111286\n"},
      {"bad digit", "S10512341G1292\n"},
      {"short record", "S1101234AA\n"},
      {"huge length", "S1FF1234\n"},
      {"count below the address", "S1011234\n"},
      {"one megabyte line", "S1" + std::string(1 << 20, 'Z') + "\n"},
  };
  for (const Case &c : cases) {
    messages().clear();
    dbg_segments = {};
    EXPECT_FALSE(read(s19_read, c.text)) << c.what;
    EXPECT_TRUE(reported("(3230)")) << c.what;
  }
}

TEST_F(Tarvish, HexAndSRecordIdentification) {
  EXPECT_TRUE(identify(ihex_identify, ":00000001FF\n"));
  // A lone colon is enough. Otherwise the line must have an even number of digits and a right
  // checksum, while blanks and a carriage return at its end are ignored.
  EXPECT_TRUE(identify(ihex_identify, ":\n"));
  EXPECT_TRUE(identify(ihex_identify, ":0100000001FE \t\r\n"));
  EXPECT_FALSE(identify(ihex_identify, ":0100000001FF\n"));
  EXPECT_FALSE(identify(ihex_identify, ":000000001FF\n"));
  EXPECT_FALSE(identify(ihex_identify, "S9031234B6\n"));
  EXPECT_TRUE(identify(s19_identify, "S9031234B6\n"));
  EXPECT_TRUE(identify(s19_identify, "S1051234111292\r\n"));
  EXPECT_FALSE(identify(s19_identify, "S9031234B\n"));
  EXPECT_FALSE(identify(s19_identify, "SX031234B6\n"));
  EXPECT_FALSE(identify(s19_identify, ":00000001FF\n"));
}

// ---------------------------------------------------------------------------
// Symbol files

TEST_F(Tarvish, SymbolFileIdentification) {
  EXPECT_TRUE(identify(morven_identify, "%segments\nx\n"));
  EXPECT_TRUE(identify(morven_identify, "%locals\n"));
  EXPECT_TRUE(identify(morven_identify, "name 1F 3\n"));
  EXPECT_TRUE(identify(morven_identify, "name -1F + text 0\n"));
  EXPECT_FALSE(identify(morven_identify, "name 1F xyz\n"));
  EXPECT_FALSE(identify(morven_identify, "name 1F\n"));
  EXPECT_FALSE(identify(morven_identify, "name 1F 3"));  // no newline
  // Same shape as the accepted "name 1F 3", but refused with a value of 300 digits.
  EXPECT_FALSE(identify(morven_identify, "x " + std::string(300, '1') + " 1\n"));
}

TEST_F(Tarvish, SymbolFileBoundsBecomePsects) {
  // The pair __Ltext and __Htext gives the bounds of psect "text" and vanishes from the symbols.
  // __Lfoo has no __H partner and __LOGx only looks like a bound, so both stay. The %segments
  // entry repeats the same bounds and must not add a second range.
  read(morven_read,
       "__Ltext 100 0 ABS 0\n__Htext 1FF 0 ABS 0\n__Lfoo 10 0 ABS 0\n__LOGx 5 0 ABS 0\n"
       "main 180 0 text 0\n%segments\ntext 100 1FF ABS 100 0\n%locals\nk 5\n");
  DbgPsect *text = psect_find("text");
  ASSERT_NE(nullptr, text);
  ASSERT_EQ(1u, text->ranges.size());
  EXPECT_EQ(0x100u, text->ranges[0]->start);
  EXPECT_EQ(0x1FFu, text->ranges[0]->end);
  EXPECT_EQ(1, text->absolute);
  EXPECT_EQ(nullptr, symbol_by_name("__Ltext"));
  EXPECT_EQ(nullptr, symbol_by_name("__Htext"));
  EXPECT_NE(nullptr, symbol_by_name("__Lfoo"));
  EXPECT_NE(nullptr, symbol_by_name("__LOGx"));
  DbgSymbol *mainSym = symbol_by_name("main");
  EXPECT_EQ(text, mainSym->psect);
  EXPECT_EQ(0u, mainSym->flags);
  DbgSymbol *k = symbol_by_name("k");
  EXPECT_EQ(DBG_SYM_ABS | DBG_SYM_LOCAL, k->flags);
  // the symbols before any file name belong to the symbol file itself
  EXPECT_STREQ("in.x", file_by_number(mainSym->file)->name);
}

TEST_F(Tarvish, SymbolFileOfAnyLineLength) {
  std::string longPath = "/" + std::string(400, 'd') + "/main.c";
  // Under %locals a path alone on a line sets the current file, a line starting with a number is a
  // source line with its address, and one starting with a name is a symbol.
  read(morven_read, "%locals\n" + longPath + "\n12 100 1 text\nlocal_x 104 1 text 0\n1 200");
  ASSERT_EQ(2u, dbg_model.lines.size());
  EXPECT_STREQ(longPath.c_str(), file_by_number(dbg_model.lines[0]->file)->name);
  EXPECT_EQ(12u, dbg_model.lines[0]->line);
  EXPECT_EQ(0x200u, dbg_model.lines[1]->address);  // the last line has no newline
  EXPECT_NE(nullptr, symbol_by_name("local_x"));
  // a line of one word is skipped
  dbg_model = {};
  read(morven_read, "lonely\nx 1\n");
  EXPECT_EQ(1u, dbg_model.symbols.size());
}

TEST_F(Tarvish, SymbolFileRoundTrip) {
  const std::string text =
      "glob 10\n"
      "%locals\n"
      "a.obj\n"
      "main.c\n"
      "3 200 1 text\n"
      "f 204 1 text\n"
      "4 208 1 text\n"
      "d 20 2 data\n";
  read(morven_read, text);
  std::string once = written(morven_write);
  // Model and segments are both emptied, so the second reading depends on nothing but the written
  // text.
  dbg_model = {};
  dbg_segments = {};
  read(morven_read, once);
  std::string twice = written(morven_write);
  // Two outputs are compared, not output and input, because the writer rearranges: "glob", which
  // stood before %locals, comes out under "in.x", the file it was assigned to.
  EXPECT_EQ(once, twice);
  EXPECT_NE(std::string::npos, once.find("f 204 1 text\n"));
  EXPECT_NE(std::string::npos, once.find("3 200 1 text\n"));
  EXPECT_NE(std::string::npos, once.find("d 20 2 data\n"));
  EXPECT_EQ(0u, once.find("%locals\nin.x\nglob 10\na.obj\nmain.c\n"));
  // lines before symbols of the same segment and smaller address
  EXPECT_LT(once.find("3 200"), once.find("f 204"));
  EXPECT_LT(once.find("f 204"), once.find("4 208"));
}

TEST_F(Tarvish, FormatKeys) {
  EXPECT_EQ(FMT_ELF, find_format("elf"));
  // A key may be shortened to a prefix, but its case counts: "ELF" is refused below.
  EXPECT_EQ(FMT_ELF, find_format("el"));
  EXPECT_EQ(FMT_S19, find_format("s"));
  EXPECT_EQ(FMT_TARVSYM, find_format("tarvsym"));
  EXPECT_THROW(find_format(""), FatalEnd);
  EXPECT_TRUE(reported("(602)"));
  // The exception left the message system in the middle of a fatal message, so it is set up again
  // before the next one; this also drops the lines kept so far.
  restartMessages();
  EXPECT_THROW(find_format("ELF"), FatalEnd);
  EXPECT_TRUE(reported("(604)"));
}

}  // namespace
