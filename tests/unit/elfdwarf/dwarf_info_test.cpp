// The abbreviation table, the debugging-information entries and the
// location expressions and lists, checked byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dwarf.h"
#include "dwarf_accessors.h"
#include "dwarf_info.h"
#include "dwarf_names.h"
#include "elfdw_settings.h"
#include "encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for code that keeps its state in globals: the settings, the byte order and one section
// each for abbreviations, entries, locations and ranges. Every test therefore starts on freshly
// initialised sections, so its first abbreviation code is 1 and its first list is at offset 0.
class DwarfInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elfdw_settings = ElfDwarfSettings{};
    // With this byte order numbers come out low byte first: address 0x120 is expected as 20 01.
    encode_state.byteOrder = 0;
    dwarf_set_accessors(dwarf_default_accessors());
    dwarf_abbrev_create_entries_hash();
    dwarf_info_init();
    // The argument is the address size. Two-byte addresses keep the expected bytes short; the
    // four-byte test sets its section up again.
    dwarf_loc_init(2);
    dwarf_ranges_init(2);
  }
  // The tables that these calls return are dropped here. A test may already have closed the
  // abbreviation table or reopened a section itself, so the calls must also work after that. The
  // settings are reset so that a changed useRanges does not reach the next test.
  void TearDown() override {
    dwarf_abbrev_destroy_entry_hash();
    dwarf_info_finalize();
    dwarf_loc_finalize();
    dwarf_ranges_finalize();
    elfdw_settings = ElfDwarfSettings{};
  }
  // Only the first ds_top bytes of the block have been written, so the copy stops there. It is a
  // snapshot: a type reference patched later shows only in a copy taken after the patch.
  static Bytes info() {
    DwarfSection *s = &dwarf_info.section;
    return Bytes(s->ds_block.begin(), s->ds_block.begin() + s->ds_top);
  }
  static Bytes loc() {
    DwarfSection *s = &dwarf_loc.section;
    return Bytes(s->ds_block.begin(), s->ds_block.begin() + s->ds_top);
  }
  static Bytes abbrev() {
    DwarfSection *s = &dwarf_abbrev.section;
    return Bytes(s->ds_block.begin(), s->ds_block.begin() + s->ds_top);
  }
  // The bytes from an offset on.
  static Bytes from(const Bytes &b, size_t offset) {
    // The offset must not exceed the size of b. Callers pass 11 to skip the unit header: length 4,
    // version 2, abbreviation offset 4, address size 1.
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset), b.end());
  }
  // The bytes of a block2 location written to a fresh buffer.
  static Bytes block(const DwarfLocation &l, unsigned addressSize) {
    DwarfSection s;
    dwarf_section_init(&s, 64, 20);
    dwarf_loc_put_block2_location(&s, l, addressSize);
    return dwarf_section_take(&s);
  }
};

// Both ends of a range are inclusive: first 0x10 and last 0x1F cover 0x10 bytes. A single location
// has no range and leaves both at 0.
DwarfLocation location(uint32_t kind, uint64_t value, uint64_t first = 0, uint64_t last = 0) {
  DwarfLocation l;
  l.kind = kind;
  l.value = value;
  l.first = first;
  l.last = last;
  return l;
}

// ---------------------------------------------------------------------------
// Locations

TEST_F(DwarfInfoTest, LocationExpressions) {
  // Each result is a two-byte length followed by the expression. Registers 0 to 30 fit in one
  // opcode, 0x50 plus the number; from 31 on the number follows opcode 0x90 as ULEB128, so 200
  // becomes C8 01.
  const struct {
    DwarfLocation loc;
    unsigned addressSize;
    // Frame offsets are SLEB128: -3 fits in 7D, but 64 needs C0 00, because a lone 0x40 has its
    // sign bit set and would read as -64. The address size decides how many bytes follow opcode
    // 0x03.
    Bytes want;
  } cases[] = {
      {location(DWARF_LOC_REGISTER, 5), 2, {0x01, 0x00, 0x55}},
      {location(DWARF_LOC_REGISTER, 0), 2, {0x01, 0x00, 0x50}},
      {location(DWARF_LOC_REGISTER, 30), 2, {0x01, 0x00, 0x6E}},
      {location(DWARF_LOC_REGISTER, 31), 2, {0x02, 0x00, 0x90, 0x1F}},
      {location(DWARF_LOC_REGISTER, 200), 2, {0x03, 0x00, 0x90, 0xC8, 0x01}},
      {location(DWARF_LOC_FRAME, static_cast<uint64_t>(-3)), 2, {0x02, 0x00, 0x91, 0x7D}},
      {location(DWARF_LOC_FRAME, 64), 2, {0x03, 0x00, 0x91, 0xC0, 0x00}},
      {location(DWARF_LOC_ADDRESS, 0x120), 2, {0x03, 0x00, 0x03, 0x20, 0x01}},
      {location(DWARF_LOC_ADDRESS, 0x120), 4, {0x05, 0x00, 0x03, 0x20, 0x01, 0x00, 0x00}},
      // Any other kind is an address.
      {location(3, 0x7F), 1, {0x02, 0x00, 0x03, 0x7F}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(block(c.loc, c.addressSize), c.want) << c.loc.kind << " " << c.loc.value;
}

// Lists of 2-byte addresses have no base-address selection entry (a
// consumer reads an all-ones 2-byte address as an ordinary entry): their
// addresses count from the unit's base address, 0 for a unit without a
// low pc.
TEST_F(DwarfInfoTest, LocationListsShareOneSectionEachFromItsFirstEntry) {
  std::vector<DwarfLocation> two = {location(DWARF_LOC_REGISTER, 5, 0x10, 0x1F),
                                    location(DWARF_LOC_FRAME, 2, 0x20, 0x2F)};
  // The result is the list's offset in the shared section, the value by which an entry can refer
  // to it.
  EXPECT_EQ(dwarf_loc_add_list(two), 0u);
  std::vector<DwarfLocation> one = {location(DWARF_LOC_ADDRESS, 0x120, 0x30, 0x30)};
  uint64_t second = dwarf_loc_add_list(one);
  // An entry is begin, end, block length and expression. The end is one past the inclusive last
  // address, so 0x10 to 0x1F is written as 0x10 and 0x20.
  Bytes want = {0x10, 0x00, 0x20, 0x00, 0x01, 0x00, 0x55,        // first range
                0x20, 0x00, 0x30, 0x00, 0x02, 0x00, 0x91, 0x02,  // second range
                0x00, 0x00, 0x00, 0x00};                         // end of list
  // The first list takes 7 + 8 + 4 = 19 bytes, so the second starts at 19, right after the end
  // marker.
  EXPECT_EQ(second, want.size());
  Bytes list2 = {0x30, 0x00, 0x31, 0x00, 0x03, 0x00, 0x03, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00};
  want.insert(want.end(), list2.begin(), list2.end());
  EXPECT_EQ(loc(), want);
}

TEST_F(DwarfInfoTest, TwoByteListsCountFromTheUnitsLowPc) {
  // The base is subtracted from the range ends only: 0x779 becomes 0x79, while the variable's own
  // address 0x71 in the second entry stays as given.
  dwarf_loc_set_unit_base(0x700);
  dwarf_loc_add_list({location(DWARF_LOC_REGISTER, 0, 0x779, 0x779),
                      location(DWARF_LOC_ADDRESS, 0x71, 0x779, 0x77C)});
  // The list is encoded when it is added, so clearing the base afterwards leaves its bytes alone.
  dwarf_loc_set_unit_base(0);
  // The two ranges overlap at 0x779. Neither is merged or cut; both stand in the order in which
  // they were given.
  Bytes want = {0x79, 0x00, 0x7A, 0x00, 0x01, 0x00, 0x50,              // in W
                0x79, 0x00, 0x7D, 0x00, 0x03, 0x00, 0x03, 0x71, 0x00,  // in memory
                0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(loc(), want);
}

TEST_F(DwarfInfoTest, FourByteListsSelectTheBaseWithAllOnes) {
  // SetUp opened the section for two-byte addresses, so it is closed before it is opened again for
  // four.
  dwarf_loc_finalize();
  dwarf_loc_init(4);
  dwarf_loc_add_list({location(DWARF_LOC_REGISTER, 1, 0x100, 0x1FF)});
  // The selection entry is all ones followed by base 0. Then come 0x100 and 0x200, the one-byte
  // expression 0x51 with its length, and an end marker of two zero addresses, eight bytes here.
  Bytes want = {0xFF, 0xFF, 0xFF, 0xFF, 0,    0, 0, 0, 0x00, 0x01, 0, 0, 0x00, 0x02,
                0,    0,    0x01, 0x00, 0x51, 0, 0, 0, 0,    0,    0, 0, 0};
  EXPECT_EQ(loc(), want);
}

// ---------------------------------------------------------------------------
// Abbreviations

TEST_F(DwarfInfoTest, CodesRiseInFirstUseOrderAndVariantsAreShared) {
  // The flags select a variant, and each variant takes the next code when it is first asked for.
  // The two basic types therefore get 1 and 3, with the pointer type between them.
  EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(false), 1u);
  EXPECT_EQ(dwarf_abbrev_get_pointer_type_entry(true), 2u);
  EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(true), 3u);
  size_t before = abbrev().size();
  // Asked again (as a second unit would): the same codes, nothing added.
  EXPECT_EQ(dwarf_abbrev_get_basic_type_entry(false), 1u);
  EXPECT_EQ(dwarf_abbrev_get_pointer_type_entry(true), 2u);
  EXPECT_EQ(abbrev().size(), before);
  // A declaration is its code, tag and children flag, then pairs of attribute and form, closed by
  // 0 0. Variant 3 differs from variant 1 by the added pairs 0D 0B and 0C 0B, for bit size and bit
  // offset.
  Bytes want = {1,    0x24, 0,    0x03, 0x08, 0x0B, 0x0B, 0x3E, 0x0B, 0, 0,    2, 0x0F,
                0,    0x49, 0x13, 0x0B, 0x0B, 0x33, 0x0B, 0,    0,    3, 0x24, 0, 0x03,
                0x08, 0x0B, 0x0B, 0x3E, 0x0B, 0x0D, 0x0B, 0x0C, 0x0B, 0, 0};
  EXPECT_EQ(abbrev(), want);
  want.push_back(0);  // the table's end
  EXPECT_EQ(dwarf_abbrev_destroy_entry_hash(), want);
}

TEST_F(DwarfInfoTest, DistinctVariantsGetDistinctCodes) {
  // An empty structure and one with small members.
  EXPECT_NE(dwarf_abbrev_get_structure_type_entry(false, true, 0),
            dwarf_abbrev_get_structure_type_entry(true, true, 4));
  // A structure and a union of the same shape.
  EXPECT_NE(dwarf_abbrev_get_structure_type_entry(true, true, 4),
            dwarf_abbrev_get_union_type_entry(true, true, 4));
  // Size classes.
  EXPECT_NE(dwarf_abbrev_get_structure_type_entry(true, true, 255),
            dwarf_abbrev_get_structure_type_entry(true, true, 256));
  // Sizes from 1 to 255 share the one-byte form, hence one code; 256 is the first to need another.
  EXPECT_EQ(dwarf_abbrev_get_structure_type_entry(true, true, 1),
            dwarf_abbrev_get_structure_type_entry(true, true, 255));
  // One range and two ranges under "auto".
  elfdw_settings.useRanges = DWARF_USE_AUTO;
  // With "auto" the last argument, the number of ranges, decides: one range is written as low and
  // high pc, two need a range list, and the attributes differ.
  EXPECT_NE(dwarf_abbrev_get_subprogram_entry(true, true, false, true, false, 1),
            dwarf_abbrev_get_subprogram_entry(true, true, false, true, false, 2));
  // Under "always" one range and two share the ranges form.
  elfdw_settings.useRanges = DWARF_USE_ALWAYS;
  EXPECT_EQ(dwarf_abbrev_get_subprogram_entry(true, true, false, true, false, 1),
            dwarf_abbrev_get_subprogram_entry(true, true, false, true, false, 2));
}

TEST_F(DwarfInfoTest, PcPartsFollowTheRangesUsage) {
  // Under "never" a unit gets no pc attributes, whereas a function still gets low and high pc,
  // even for three ranges. Under "auto" a count of 0 gives a unit nothing but gives a function or
  // block the ranges form. The inlined case has none, even with one range.
  const struct {
    int usage;
    bool compileUnit, inlined;
    uint64_t count;
    DwarfPcPart want;
  } cases[] = {
      {DWARF_USE_NEVER, true, false, 1, DWARF_PC_NONE},
      {DWARF_USE_AUTO, true, false, 0, DWARF_PC_NONE},
      {DWARF_USE_AUTO, true, false, 1, DWARF_PC_LOW_HIGH},
      {DWARF_USE_AUTO, true, false, 2, DWARF_PC_RANGES},
      {DWARF_USE_ALWAYS, true, false, 1, DWARF_PC_RANGES},
      {DWARF_USE_NEVER, false, false, 1, DWARF_PC_LOW_HIGH},
      {DWARF_USE_NEVER, false, false, 3, DWARF_PC_LOW_HIGH},
      {DWARF_USE_NEVER, false, false, 0, DWARF_PC_NONE},
      {DWARF_USE_AUTO, false, true, 1, DWARF_PC_NONE},
      {DWARF_USE_AUTO, false, false, 0, DWARF_PC_RANGES},
      {DWARF_USE_ALWAYS, false, false, 1, DWARF_PC_RANGES},
  };
  for (const auto &c : cases) {
    // dwarf_pc_part takes the usage from the global settings, not from an argument, so it is set
    // before each call.
    elfdw_settings.useRanges = c.usage;
    EXPECT_EQ(dwarf_pc_part(c.compileUnit, c.inlined, c.count), c.want)
        << c.usage << " " << c.compileUnit << " " << c.inlined << " " << c.count;
  }
}

TEST_F(DwarfInfoTest, WideDeclarationNumbersTakeVariantsOfTheirOwn) {
  // 255 and 65535 are the largest numbers for a one-byte file (form 0B) and a two-byte line (form
  // 05).
  const uint64_t narrow = dwarf_abbrev_get_typedef_entry(true, dwarf_decl_forms(255, 65535));
  size_t narrowEnd = abbrev().size();
  EXPECT_EQ(abbrev(), (Bytes{1, 0x16, 0, 0x03, 0x08, 0x3A, 0x0B, 0x3B, 0x05, 0x49, 0x13, 0, 0}));
  const uint64_t wideFile = dwarf_abbrev_get_typedef_entry(true, dwarf_decl_forms(256, 1));
  const uint64_t wideLine = dwarf_abbrev_get_typedef_entry(true, dwarf_decl_forms(1, 65536));
  EXPECT_NE(narrow, wideFile);
  EXPECT_NE(wideFile, wideLine);
  Bytes rest = from(abbrev(), narrowEnd);
  EXPECT_EQ(rest, (Bytes{2, 0x16, 0, 0x03, 0x08, 0x3A, 0x05, 0x3B, 0x05, 0x49, 0x13, 0, 0,
                         3, 0x16, 0, 0x03, 0x08, 0x3A, 0x0B, 0x3B, 0x06, 0x49, 0x13, 0, 0}));
  // No form is offered for a file number above 65535; the process exits with status 1 and a
  // message containing 1521. The death test runs in a child process, so the sections of this one
  // are untouched.
  EXPECT_EXIT(dwarf_decl_forms(65536, 1), ::testing::ExitedWithCode(1), "1521");

  // The entry writes the numbers in the forms its declaration names.
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  const uint64_t both = dwarf_abbrev_get_typedef_entry(false, dwarf_decl_forms(256, 70000));
  DwarfEntry t = dwarf_info_start_typedef_entry(u, both, "t", 256, 70000, nullptr);
  dwarf_info_finish_entry(&t);
  const std::string target = "i";
  // Nothing registers type "i" in this test, so the reference at the end of this entry is still
  // four zero bytes when it is compared.
  DwarfEntry n = dwarf_info_start_typedef_entry(u, narrow, "n", 255, 65535, &target);
  dwarf_info_finish_entry(&n);
  EXPECT_EQ(from(info(), 11), (Bytes{4, 't', 0, 0x00, 0x01, 0x70, 0x11, 0x01, 0x00,  //
                                     1, 'n', 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  dwarf_info_finish_compile_unit(std::move(owner));
}

// ---------------------------------------------------------------------------
// Entries

TEST_F(DwarfInfoTest, ForwardReferencesArePatchedWhenTheTypeIsRegistered) {
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  uint64_t vcode = dwarf_abbrev_get_variable_entry(true, false, 1);
  // Type "i" is not known yet, so the entry can only reserve four bytes for its offset.
  // Registering the type below fills them in.
  DwarfEntry v = dwarf_info_start_variable_entry_single_location(u, vcode, "x", 1, 3, "i", true,
                                                                 location(DWARF_LOC_ADDRESS, 0x20));
  dwarf_info_finish_entry(&v);
  uint64_t tcode = dwarf_abbrev_get_basic_type_entry(false);
  DwarfEntry t =
      dwarf_info_start_basic_type_entry(u, tcode, "int", "i", 2, DW_ATE_signed, false, 0);
  // The header takes 11 bytes and the variable 16, so the type stands at 27, or 0x1B, the value
  // patched into the variable.
  EXPECT_EQ(dwarf_info_finish_entry(&t), 0x1Bu);
  // Finishing takes over the unit, so u must not be used after this call. The length leaves out
  // its own four bytes: 34 written bytes give 30, or 0x1E.
  uint64_t length = dwarf_info_finish_compile_unit(std::move(owner));
  Bytes want = {0x1E, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2,
                // the variable: code, "x", file 1, line 3, type, external, location
                1, 'x', 0, 1, 3, 0, 0x1B, 0, 0, 0, 1, 0x03, 0x00, 0x03, 0x20, 0x00,
                // the type
                2, 'i', 'n', 't', 0, 2, 0x05};
  EXPECT_EQ(info(), want);
  EXPECT_EQ(length, want.size() - 4);
}

TEST_F(DwarfInfoTest, RegisteringATypeTwiceIsTheInternalError) {
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  dwarf_info_type_entry_hash_insert(u, "i", 11);
  // Only the repeated type id matters here; the different offset does not make it a new type.
  EXPECT_EXIT(dwarf_info_type_entry_hash_insert(u, "i", 20), ::testing::ExitedWithCode(1), "1521");
  dwarf_info_finish_compile_unit(std::move(owner));
}

TEST_F(DwarfInfoTest, QualifiedTypesChainFromTheFirstCode) {
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  uint64_t tcode = dwarf_abbrev_get_basic_type_entry(false);
  DwarfEntry t =
      dwarf_info_start_basic_type_entry(u, tcode, "int", "i", 2, DW_ATE_signed, false, 0);
  dwarf_info_finish_entry(&t);  // at 11
  // The codes run from the outermost qualifier to the innermost. Writing starts with the last one,
  // so that each entry refers to an offset already known.
  std::vector<uint64_t> codes = {dwarf_abbrev_get_const_type_entry(true),
                                 dwarf_abbrev_get_volatile_type_entry(true)};
  std::string target = "i";
  DwarfEntry q = dwarf_info_start_qualified_type_entry(u, codes, "CVi", &target);
  // The volatile entry (written first, at 18) refers to int; the const
  // entry (at 23) to the volatile one and carries the type id.
  EXPECT_EQ(dwarf_info_finish_entry(&q), 23u);
  Bytes tail = from(info(), 18);
  EXPECT_EQ(tail, (Bytes{3, 11, 0, 0, 0, 2, 18, 0, 0, 0}));
  EXPECT_EQ(u->types.at("CVi"), 23u);
  dwarf_info_finish_compile_unit(std::move(owner));
}

TEST_F(DwarfInfoTest, CompoundsMembersAndSiblings) {
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  // A structure of size 0 still has a byte size of 1.
  uint64_t empty = dwarf_abbrev_get_structure_type_entry(false, true, 0);
  DwarfEntry e = dwarf_info_start_compound_type(u, empty, false, "e", "S1", 0, 1, 2);
  dwarf_info_finish_entry(&e);
  // With these 7 bytes after the 11 of the header, the union that follows starts at offset 18.
  Bytes want = {1, 'e', 0, 1, 1, 2, 0};
  EXPECT_EQ(from(info(), 11), want);

  uint64_t ucode = dwarf_abbrev_get_union_type_entry(true, true, 2);
  // The union stays open while its members are written and is finished last, because only then is
  // the offset for its sibling reference known.
  DwarfEntry un = dwarf_info_start_compound_type(u, ucode, true, "u", "U2", 2, 1, 4);
  uint64_t mcode = dwarf_abbrev_get_member_entry(false, true);
  DwarfEntry m = dwarf_info_start_member_entry(u, mcode, "a", "S1", 1, 0, 0, 0, true);
  dwarf_info_finish_entry(&m);
  uint64_t bcode = dwarf_abbrev_get_member_entry(true, false);
  // The offset 300 is written as ULEB128, AC 02; with opcode 0x23 that makes an expression of 3
  // bytes, the length in front of it. The null name comes out as an empty string.
  DwarfEntry b = dwarf_info_start_member_entry(u, bcode, nullptr, "S1", 1, 3, 4, 300, false);
  dwarf_info_finish_entry(&b);
  EXPECT_EQ(dwarf_info_finish_entry(&un), 18u);
  // The union's sibling points past its end-of-children byte.
  Bytes unionBytes = from(info(), 18);
  // The union starts at 18 and takes 32 bytes including the final 0, so its sibling is at 50, or
  // 0x32. Both members refer to S1 at offset 11, or 0x0B.
  Bytes wantUnion = {2, 0x32, 0, 0, 0, 'u', 0, 2, 1, 4, 0,
                     // union member: no member location
                     3, 'a', 0, 0x0B, 0, 0, 0,
                     // bit field without a name; location DW_OP_plus_uconst 300
                     4, 0, 0x0B, 0, 0, 0, 1, 3, 4, 3, 0x23, 0xAC, 0x02, 0};
  EXPECT_EQ(unionBytes, wantUnion);
  EXPECT_EQ(18 + wantUnion.size(), 0x32u);
  dwarf_info_finish_compile_unit(std::move(owner));
}

TEST_F(DwarfInfoTest, EnumerationsOfAByteOrMoreAreTheInternalError) {
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(2, 0, 2);
  DwarfInfoUnit *u = owner.get();
  uint64_t code = dwarf_abbrev_get_enum_type_entry(true, true);
  // The size 256 is the first that one byte cannot hold. A structure moves to a wider variant at
  // this size; an enumeration, and the bit field below, stop with the internal error.
  EXPECT_EXIT(dwarf_info_start_enum_type_entry(u, code, "c", "E1", 256, 1, 1),
              ::testing::ExitedWithCode(1), "1521");
  uint64_t mcode = dwarf_abbrev_get_member_entry(true, false);
  EXPECT_EXIT(dwarf_info_start_member_entry(u, mcode, "m", "i", 256, 1, 0, 0, false),
              ::testing::ExitedWithCode(1), "1521");
  dwarf_info_finish_compile_unit(std::move(owner));
}

TEST_F(DwarfInfoTest, PcPartsOfFunctionsAndBlocks) {
  std::vector<DwarfRange> one = {{0x100, 0x1FF}};
  std::vector<DwarfRange> two = {{0x100, 0x10F}, {0x200, 0x20F}};
  DwarfPc pcOne, pcTwo;
  // DwarfPc only points to the ranges, so the vectors must live until the entries that use them
  // have been written.
  pcOne.ranges = &one;
  pcTwo.ranges = &two;
  std::unique_ptr<DwarfInfoUnit> owner = dwarf_info_start_compile_unit(3, 0, 2);
  DwarfInfoUnit *u = owner.get();
  // "never": low and high pc.
  uint64_t code = dwarf_abbrev_get_subprogram_entry(false, false, false, false, false, 1);
  DwarfEntry f = dwarf_info_start_subprogram_entry(u, code, "f", nullptr, false, 1, 2, false, 0, 0,
                                                   pcOne, false);
  dwarf_info_finish_entry(&f);
  // The high pc is one past the last address: 0x1FF is written as 00 02.
  EXPECT_EQ(from(info(), 11), (Bytes{1, 'f', 0, 1, 2, 0x00, 0x01, 0x00, 0x02, 0}));
  // "always": a range list, also for one range; then a block of two ranges
  // refers to the next list.
  elfdw_settings.useRanges = DWARF_USE_ALWAYS;
  size_t at = info().size();
  code = dwarf_abbrev_get_lexical_block_entry(false, false, 1);
  DwarfEntry b1 = dwarf_info_start_lexical_block(u, code, pcOne, false, false);
  dwarf_info_finish_entry(&b1);
  code = dwarf_abbrev_get_lexical_block_entry(false, false, 2);
  DwarfEntry b2 = dwarf_info_start_lexical_block(u, code, pcTwo, false, false);
  dwarf_info_finish_entry(&b2);
  // Both blocks share code 2, since "always" uses one form for any count. The first list is at 0
  // and takes 12 bytes: base selection, one range and end marker, 4 bytes each. The second is
  // therefore at 12.
  EXPECT_EQ(from(info(), at), (Bytes{2, 0, 0, 0, 0, 2, 12, 0, 0, 0}));
  dwarf_info_finish_compile_unit(std::move(owner));
  Bytes ranges = dwarf_ranges_finalize();
  // Finalizing handed out the bytes and closed the section; it is opened again so that TearDown
  // finds one to close.
  dwarf_ranges_init(2);
  // Unlike location lists of two-byte addresses, range lists do start with an all-ones base
  // selection at this size. Their ends are exclusive too: 0x20F is written as 10 02.
  EXPECT_EQ(ranges,
            (Bytes{0xFF, 0xFF, 0,    0,    0x00, 0x01, 0x00, 0x02, 0,    0,    0, 0, 0xFF, 0xFF,
                   0,    0,    0x00, 0x01, 0x10, 0x01, 0x00, 0x02, 0x10, 0x02, 0, 0, 0,    0}));
}

}  // namespace
