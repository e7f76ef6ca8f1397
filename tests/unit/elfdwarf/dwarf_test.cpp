// The DWARF section buffers, the line-number program and the name and
// address tables, checked byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_line.h"
#include "dwarf_names.h"
#include "dwarf_section.h"
#include "encode.h"
#include "elfdw_settings.h"
#include "zvdebug.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DwarfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elfdw_settings = ElfDwarfSettings{};
    dwarf_set_accessors(dwarf_default_accessors());
  }
};

// ---------------------------------------------------------------------------
// Encodings and accessors

TEST_F(DwarfTest, ByteOrdersAndLeb128) {
  uint8_t b[16];
  put32(b, 0x12345678);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(get32(b), 0x12345678u);
  encode_state.byteOrder = 1;
  put32(b, 0x12345678);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(get32(b), 0x12345678u);
  EXPECT_EQ(dwarf_get(dwarf_put(b, 0xBEEF, 2) - 2, 2), 0xBEEFu);
  EXPECT_EQ(b[0], 0xBE);
  encode_state.byteOrder = 0;

  uint8_t *p = b;
  EXPECT_EQ(uleb128_put(&p, 624485), 3u);
  EXPECT_EQ(Bytes(b, p), (Bytes{0xE5, 0x8E, 0x26}));
  p = b;
  EXPECT_EQ(sleb128_put(&p, -123456), 3u);
  EXPECT_EQ(Bytes(b, p), (Bytes{0xC0, 0xBB, 0x78}));
  // A five-byte negative number extends its sign over 64 bits.
  p = b;
  sleb128_put(&p, -0x123456789LL);
  EXPECT_EQ(p - b, 5);
  const uint8_t *q = b;
  EXPECT_EQ(sleb128_get(&q), -0x123456789LL);
  EXPECT_EQ(q, p);
}

TEST_F(DwarfTest, PutOfAnOddSizeWritesNothing) {
  uint8_t b[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(dwarf_put(b, 0x123456, 3), b);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST_F(DwarfTest, GetOfAnOddSizeIsTheInternalError) {
  uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EXIT(dwarf_get(b, 3), ::testing::ExitedWithCode(1), "1521");
}

TEST_F(DwarfTest, AddressSizes) {
  const struct {
    unsigned requested, used;
  } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {7, 8}, {8, 8}};
  for (const auto &c : cases) EXPECT_EQ(dwarf_address_size(c.requested), c.used) << c.requested;
  EXPECT_EXIT(dwarf_address_size(0), ::testing::ExitedWithCode(1), "632.*\\(0\\)");
  EXPECT_EXIT(dwarf_address_size(9), ::testing::ExitedWithCode(1), "632.*\\(9\\)");
}

TEST_F(DwarfTest, UseOptionsAndVersion) {
  int setting = DWARF_USE_NEVER;
  dwarf_parse_use_option(&setting, "always");
  EXPECT_EQ(setting, DWARF_USE_ALWAYS);
  dwarf_parse_use_option(&setting, "maybe");
  EXPECT_EQ(setting, DWARF_USE_ALWAYS);
  dwarf_parse_use_option(&setting, "Auto");
  EXPECT_EQ(setting, DWARF_USE_ALWAYS);

  EXPECT_EQ(dwarf_version(), 2u);
  elfdw_settings.useLoclists = DWARF_USE_AUTO;
  EXPECT_EQ(dwarf_version(), 3u);
  elfdw_settings.useLoclists = DWARF_USE_NEVER;
  elfdw_settings.useRanges = DWARF_USE_ALWAYS;
  EXPECT_EQ(dwarf_version(), 3u);
}

// ---------------------------------------------------------------------------
// Section buffers

TEST_F(DwarfTest, BufferGrowsByDoublingAheadOfTheHeadroom) {
  DwarfSection sec;
  dwarf_section_init(&sec, 2048, 64);
  std::vector<uint64_t> sizeAt;
  for (int i = 0; i < 3000; ++i) {
    sizeAt.push_back(dwarf_section_alloc_size(&sec));
    dwarf_section_put_u8(&sec, static_cast<uint8_t>(i));
  }
  // Byte 1985 is written once 1985 bytes are used: past 2048 - 64.
  EXPECT_EQ(sizeAt[1985], 2048u);
  EXPECT_EQ(sizeAt[1986], 4096u);
  EXPECT_EQ(dwarf_section_alloc_size(&sec), 4096u);
  Bytes contents = dwarf_section_take(&sec);
  ASSERT_EQ(contents.size(), 3000u);
  EXPECT_EQ(contents[2999], static_cast<uint8_t>(2999));
}

TEST_F(DwarfTest, StringsValuesAndReservations) {
  DwarfSection sec;
  dwarf_section_init(&sec, 64, 20);
  EXPECT_EQ(dwarf_section_put_string(&sec, nullptr), 1u);
  EXPECT_EQ(dwarf_section_put_value(&sec, 0x1234, 3), 0u);
  EXPECT_EQ(dwarf_section_used_size(&sec), 1u);
  // Longer than the threshold and than the whole block: written whole, and
  // the threshold is the same afterwards.
  std::string longText(300, 'x');
  EXPECT_EQ(dwarf_section_put_string(&sec, longText.c_str()), 301u);
  EXPECT_EQ(sec.ds_realloc_threshold, 20u);
  // A text exactly as long as the threshold still has room for its zero.
  std::string edge(20, 'y');
  EXPECT_EQ(dwarf_section_put_string(&sec, edge.c_str()), 21u);
  uint64_t field = dwarf_section_used_size(&sec);
  EXPECT_EQ(dwarf_section_reserve(&sec, 4), 4u);
  dwarf_section_put_uleb128(&sec, 300);
  dwarf_section_put_sleb128(&sec, -2);
  dwarf_section_patch_value(&sec, field, 0xA1B2C3D4, 4);
  Bytes c = dwarf_section_take(&sec);
  ASSERT_EQ(c.size(), 1u + 301 + 21 + 4 + 2 + 1);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[300], 'x');
  EXPECT_EQ(c[301], 0);
  EXPECT_EQ(c[322], 0);
  EXPECT_EQ(Bytes(c.begin() + 323, c.end()), (Bytes{0xD4, 0xC3, 0xB2, 0xA1, 0xAC, 0x02, 0x7E}));
}

TEST_F(DwarfTest, WriteToAnUninitialisedBufferIsTheInternalError) {
  DwarfSection sec;
  EXPECT_EXIT(dwarf_section_put_u8(&sec, 1), ::testing::ExitedWithCode(1), "1521");
}

TEST_F(DwarfTest, PatchOutsideTheBlockWritesNothing) {
  DwarfSection sec;
  dwarf_section_init(&sec, 16, 12);
  dwarf_section_patch_value(&sec, 14, 0xFFFFFFFF, 4);
  dwarf_section_patch_value(&sec, ~uint64_t{0} - 1, 0xFFFFFFFF, 4);
  for (uint8_t b : sec.ds_block) EXPECT_EQ(b, 0);
}

// ---------------------------------------------------------------------------
// Line-number program

// The bytes the statement program gets from one call, in a unit of the
// given minimum instruction length.
Bytes line_bytes(unsigned minInst, void (*call)(DwarfLineUnit *)) {
  dwarf_line_init(2);
  auto unit = dwarf_line_start_compile_unit_information(2, minInst);
  dwarf_line_start_include_directories_record();
  dwarf_line_finish_include_directories_record();
  dwarf_line_start_file_names_record();
  dwarf_line_finish_file_names_record();
  dwarf_line_start_statement_program(unit.get());
  uint64_t before = dwarf_section_used_size(&dwarf_line.section);
  call(unit.get());
  Bytes all(dwarf_line.section.ds_block.begin() + before,
            dwarf_line.section.ds_block.begin() + dwarf_section_used_size(&dwarf_line.section));
  return all;
}

TEST_F(DwarfTest, RowOpcodes) {
  static const struct {
    unsigned minInst;
    int64_t line;
    uint64_t address;
    Bytes expected;
  } cases[] = {
      {1, 1, 3, {86}},                                   // special opcode
      {1, 0, 0, {DW_LNS_copy}},                          // no advance at all
      {1, 5, 0, {DW_LNS_advance_line, 5, DW_LNS_copy}},  // line outside the range
      {1, 1, 13, {DW_LNS_const_add_pc, 46}},             // one more than a special advance
      {1, 1, 30, {DW_LNS_advance_pc, 30, 26}},           // beyond two special advances
      {1, 0, 30, {DW_LNS_advance_pc, 30, DW_LNS_copy}},  //
      {1, -15, 12, {250}},                               // the largest plain special opcode
      {1, 4, 12, {DW_LNS_const_add_pc, 29}},             // 255 exceeded by the line part
      {1, -20, 2, {DW_LNS_advance_line, 0x6C, 65}},      // big line step, then a special opcode
      {2, 1, 6, {86}},                                   // KOR18: an address delta of 6 is 3
  };
  for (const auto &c : cases) {
    static int64_t line;
    static uint64_t address;
    line = c.line;
    address = c.address;
    Bytes got = line_bytes(
        c.minInst, [](DwarfLineUnit *u) { dwarf_line_advance_line_and_pc(u, line, address); });
    EXPECT_EQ(got, c.expected) << "line " << c.line << " address " << c.address;
  }
}

TEST_F(DwarfTest, CallsOutOfOrderAreTheInternalError) {
  dwarf_line_init(2);
  EXPECT_EXIT(dwarf_line_start_include_directories_record(), ::testing::ExitedWithCode(1), "1521");
  auto unit = dwarf_line_start_compile_unit_information(2, 1);
  EXPECT_EXIT(dwarf_line_set_file(1), ::testing::ExitedWithCode(1), "1521");
  EXPECT_EXIT(dwarf_line_add_file_name("a.c", 0, 0, 0), ::testing::ExitedWithCode(1), "1521");
}

// The header of a unit with no directories and the one file "a.c", minimum
// instruction length 1, version 2.
Bytes header_of_one_file(uint8_t minInst) {
  return Bytes{
      2,       0,                              // version
      0,       0,   0,    0,                   // header_length (checked apart)
      minInst, 1,   0xF1, 20, 10,              // constants
      0,       1,   1,    1,  1,  0, 0, 0, 1,  // standard_opcode_lengths
      0,                                       // no directories
      'a',     '.', 'c',  0,  0,  0, 0, 0,     // one file, end of the list
  };
}

TEST_F(DwarfTest, UnitWithoutRows) {
  dwarf_line_init(2);
  std::vector<LnnoFile> files = {{"a.c", 0, 1}};
  std::vector<LnnoLine> lines = {{7, 0x100, 3}};  // a file of another unit
  EXPECT_EQ(lnno_compile_unit(files, {""}, lines, 0, 0), 0u);
  Bytes c = dwarf_line_finalize();
  Bytes expected = {0, 0, 0, 0};
  Bytes header = header_of_one_file(1);
  expected.insert(expected.end(), header.begin(), header.end());
  expected.insert(expected.end(), {DW_LNS_advance_pc, 1, 0, 1, DW_LNE_end_sequence});
  ASSERT_EQ(c.size(), expected.size());
  EXPECT_EQ(get32(c.data()), c.size() - 4);                // unit_length
  EXPECT_EQ(get32(c.data() + 6), 5u + 9 + 1 + 4 + 3 + 1);  // header_length
  for (size_t i : {0, 1, 2, 3, 6, 7, 8, 9}) expected[i] = c[i];
  EXPECT_EQ(c, expected);
}

TEST_F(DwarfTest, UnitWithTwoFilesAndDirectories) {
  dwarf_line_init(4);
  std::vector<LnnoFile> files = {{"main.c", 1, 3}, {"util.h", 2, 5}};
  std::vector<LnnoLine> lines = {
      {5, 0x210, 40},                                 // util.h
      {3, 0x200, 10},                                 // main.c, the first row
      {3, 0x204, 11}, {3, 0x220, 12}, {9, 0x230, 1},  // no file of this unit
  };
  lnno_compile_unit(files, {"", "src", "inc"}, lines, 2, 0);
  Bytes c = dwarf_line_finalize();
  // Directories and files after the 10 fixed header bytes and 9 lengths.
  size_t at = 4 + 2 + 4 + 5 + 9;
  const char tables[] = "src\0inc\0\0main.c\0\1\0\0util.h\0\2\0\0";
  Bytes expectedTables(tables, tables + sizeof tables);  // with the final zero
  ASSERT_GE(c.size(), at + expectedTables.size());
  EXPECT_EQ(Bytes(c.begin() + at, c.begin() + at + expectedTables.size()), expectedTables);
  at += expectedTables.size();
  EXPECT_EQ(get32(c.data() + 6), at - 10);
  Bytes program(c.begin() + at, c.end());
  Bytes expected = {
      0,
      5,
      DW_LNE_set_address,
      0x00,
      0x02,
      0x00,
      0x00,  // 0x200
      DW_LNS_advance_line,
      9,
      DW_LNS_copy,       // line 10
      16 + 20 * 2 + 10,  // line 11 at 0x204: advance 2
      DW_LNS_set_file,
      2,  // util.h
      DW_LNS_advance_line,
      29,
      15 + 20 * 6 + 10,  // line 40 at 0x210
      DW_LNS_set_file,
      1,  // main.c
      DW_LNS_advance_line,
      0x64,
      15 + 20 * 8 + 10,  // back to line 12 at 0x220
      DW_LNS_advance_pc,
      1,
      0,
      1,
      DW_LNE_end_sequence,
  };
  EXPECT_EQ(program, expected);
}

// A row at an odd address in a unit of two-byte instructions (a line record
// of constant data) is reached by its address, and the rows after it keep
// their own addresses instead of landing one byte low.
TEST_F(DwarfTest, OddAddressStepIsWrittenAsAnAddress) {
  dwarf_line_init(2);
  std::vector<LnnoFile> files = {{"a.c", 0, 1}};
  std::vector<LnnoLine> lines = {{1, 0x100, 2}, {1, 0x103, 3}, {1, 0x107, 4}, {1, 0x109, 5}};
  lnno_compile_unit(files, {""}, lines, 2, 0);
  Bytes c = dwarf_line_finalize();
  Bytes header = header_of_one_file(2);
  Bytes program(c.begin() + 4 + header.size(), c.end());
  Bytes expected = {
      0,
      3,
      DW_LNE_set_address,
      0x00,
      0x01,
      16 + 10,  // line 2 at 0x100
      0,
      3,
      DW_LNE_set_address,
      0x03,
      0x01,
      16 + 10,           // line 3 at 0x103
      16 + 20 * 2 + 10,  // line 4 at 0x107: two instructions on from 0x103
      16 + 20 * 1 + 10,  // line 5 at 0x109: one instruction on
      DW_LNS_advance_pc,
      1,
      0,
      1,
      DW_LNE_end_sequence,
  };
  EXPECT_EQ(program, expected);
}

// ---------------------------------------------------------------------------
// Name and address tables

TEST_F(DwarfTest, PubnamesOfUnitsWithAndWithoutNames) {
  dwarf_pubnames_init();
  dwarf_pubnames_finish_unit(dwarf_pubnames_start_unit(0), 0x40);
  EXPECT_EQ(dwarf_section_used_size(&dwarf_pubnames.section), 0u);
  auto unit = dwarf_pubnames_start_unit(0x40);
  dwarf_pubnames_add_name(unit.get(), 0x1B, "main");
  dwarf_pubnames_add_name(unit.get(), 0x2C, "g");
  dwarf_pubnames_finish_unit(std::move(unit), 0x60);
  Bytes c = dwarf_pubnames_finalize();
  Bytes expected = {0x1D, 0, 0, 0, 2,   0,   0x40, 0,   0, 0, 0x60, 0, 0, 0,  // header
                    0x1B, 0, 0, 0, 'm', 'a', 'i',  'n', 0,                    //
                    0x2C, 0, 0, 0, 'g', 0,                                    //
                    0,    0, 0, 0};
  EXPECT_EQ(c, expected);
}

TEST_F(DwarfTest, ArangesTuplesAreFourBytes) {
  dwarf_aranges_init();
  auto unit = dwarf_aranges_start_unit(0);
  dwarf_aranges_add_range(0x200, 0x280);
  dwarf_aranges_finish_unit(std::move(unit));
  unit = dwarf_aranges_start_unit(0x90);
  dwarf_aranges_add_range(0x10000, 0x10002);
  dwarf_aranges_finish_unit(std::move(unit));
  Bytes c = dwarf_aranges_finalize();
  Bytes first = {0x1C, 0,    0, 0, 2,    0, 0, 0,
                 0,    0,    4, 0, 0,    0, 0, 0,  // header, 4 padding bytes
                 0x00, 0x02, 0, 0, 0x80, 0, 0, 0,  // (0x200, 0x80)
                 0,    0,    0, 0, 0,    0, 0, 0};
  Bytes second = {0x1C, 0, 0, 0, 2, 0, 0x90, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                  0,    0, 1, 0, 2, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(c, expected);
}

TEST_F(DwarfTest, RangeLists) {
  dwarf_ranges_init(2);
  std::vector<DwarfRange> ranges = {{0x10, 0x1F}, {0x40, 0x4F}};
  EXPECT_EQ(dwarf_ranges_add_list(&ranges), 0u);
  EXPECT_EQ(dwarf_ranges_add_list(nullptr), 16u);
  Bytes c = dwarf_ranges_finalize();
  Bytes expected = {0xFF, 0xFF, 0, 0, 0x10, 0,    0x20, 0, 0x40, 0, 0x50, 0,
                    0,    0,    0, 0, 0xFF, 0xFF, 0,    0, 0,    0, 0,    0};
  EXPECT_EQ(c, expected);
  // Big-endian output with 4-byte addresses.
  encode_state.byteOrder = 1;
  dwarf_ranges_init(4);
  std::vector<DwarfRange> one = {{0x1234, 0x1235}};
  dwarf_ranges_add_list(&one);
  c = dwarf_ranges_finalize();
  EXPECT_EQ(c, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x12, 0x34,
                      0,    0,    0x12, 0x36, 0, 0, 0, 0, 0, 0, 0,    0}));
}

}  // namespace
