// The table dumps of the DWARF sections tarvish does not write itself
// (call frames, macros, strings) and the bounds of every dump: each is
// given a hand-made section and its printed form is compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwarf_accessors.h"
#include "dwarf_dump.h"
#include "encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DwarfDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    encode_state.byteOrder = 0;
    dwarf_set_accessors(dwarf_default_accessors());
  }
  template <typename F>
  std::string capture(F dump) {
    ::testing::internal::CaptureStdout();
    dump();
    return ::testing::internal::GetCapturedStdout();
  }
};

void put32le(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A CIE (code alignment 2, data alignment -1, return column 8, def_cfa r1
// ofs 1) and an FDE for 0x100..0x120 with one instruction of each operand
// kind.
Bytes frame_section() {
  Bytes cie = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0x7F, 8, 0x0C, 1, 1};
  Bytes fde;
  put32le(fde, 0);  // the CIE at offset 0
  put32le(fde, 0x100);
  put32le(fde, 0x20);
  Bytes insts = {0x44, 0x85, 0x02, 0xC3, 0x02, 0x10, 0x09, 1, 2, 0x0D, 3, 0x0A, 0x00};
  fde.insert(fde.end(), insts.begin(), insts.end());
  Bytes s;
  put32le(s, static_cast<uint32_t>(cie.size()));
  s.insert(s.end(), cie.begin(), cie.end());
  put32le(s, static_cast<uint32_t>(fde.size()));
  s.insert(s.end(), fde.begin(), fde.end());
  return s;
}

TEST_F(DwarfDumpTest, CallFramesWithTheAlignmentFactorsOfTheirCie) {
  Bytes s = frame_section();
  std::string out = capture([&] { dwarf_frame_dump(s, 4); });
  EXPECT_EQ(out,
            "00000000 0000000c ffffffff CIE\n"
            "  Version:               1\n"
            "  Augmentation:          \"\"\n"
            "  Code alignment factor: 2\n"
            "  Data alignment factor: -1\n"
            "  Return address column: 8\n"
            "  DW_CFA_def_cfa: r1 ofs 1\n"
            "00000010 00000019 00000000 FDE cie=00000000 pc=00000100..00000120\n"
            "  DW_CFA_advance_loc: 8\n"
            "  DW_CFA_offset: r5 at cfa--2\n"
            "  DW_CFA_restore: r3\n"
            "  DW_CFA_advance_loc1: 32\n"
            "  DW_CFA_register: r1 r2\n"
            "  DW_CFA_def_cfa_register: r3\n"
            "  DW_CFA_remember_state\n"
            "  DW_CFA_nop\n");
}

TEST_F(DwarfDumpTest, DamagedCallFramesEndTheirDump) {
  const char *error = " ERROR dumping \".debug_frame\" section, could not continue...\n";
  struct Case {
    const char *what;
    Bytes section;
    std::string last;
  };
  Bytes wrongCie = frame_section();
  wrongCie[20] = 4;  // the FDE names offset 4, which holds no CIE
  Bytes longer = frame_section();
  longer[0] = 0x40;  // the CIE runs past the section
  Bytes augmented = {0x0A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'z', 0, 1, 1, 8};
  const Case cases[] = {
      {"FDE without its CIE", wrongCie,
       "\n WARNING: FDE doesn't reference proper CIE.\n WARNING: Could not properly retrieve code "
       "and data alignment factors from CIE entry, could not continue...\n" +
           std::string(error)},
      {"length past the section", longer,
       "Invalid length information in .debug_frame section, could not continue...\n" +
           std::string(error)},
      {"augmentation", augmented, "  Augmentation:          (unknown) = z\n" + std::string(error)},
  };
  for (const Case &c : cases) {
    std::string out = capture([&] { dwarf_frame_dump(c.section, 4); });
    ASSERT_GE(out.size(), c.last.size()) << c.what;
    EXPECT_EQ(out.substr(out.size() - c.last.size()), c.last) << c.what;
  }
}

TEST_F(DwarfDumpTest, MacroEntriesByType) {
  Bytes s = {3, 0, 1, 1, 5, 'A', ' ', '1', 0, 2, 6, 'A', 0, 4, 0xFF, 0x01, 7, 'v', 0, 0};
  std::string out = capture([&] { dwarf_macinfo_dump(s); });
  EXPECT_EQ(out,
            "  DW_MACINFO_start_file - lineno : 0   file : 1\n"
            "  DW_MACINFO_define - lineno : 5   macro : A 1\n"
            "  DW_MACINFO_undef - lineno : 6   macro : A\n"
            "  DW_MACINFO_end_file - \n"
            "  DW_MACINFO_vendor_ext - first operand : 7   second operand : v\n");
  // A string without its terminator ends inside the section.
  Bytes cut = {1, 5, 'A', 'B'};
  std::string outCut = capture([&] { dwarf_macinfo_dump(cut); });
  EXPECT_EQ(outCut, "  DW_MACINFO_define - lineno : 5   macro : \n");
}

TEST_F(DwarfDumpTest, StringsWithTheirOffsets) {
  Bytes s = {'a', 'b', 0, 0, 'c', 'd'};
  std::string out = capture([&] { dwarf_str_dump(s); });
  EXPECT_EQ(out, "  <0>: \"ab\"\n  <3>: \"\"\n  <4>: \"cd\"\n");
}

// Every dump given only the first bytes of a sound section stops inside
// it: the captured text is whatever it printed, and no read passes the end
// (the sanitizer build checks that).
TEST_F(DwarfDumpTest, EveryCutOfASectionStaysInsideIt) {
  Bytes frame = frame_section();
  // A KOR18 line program: set_address 0x400, const_add_pc, copy, end.
  Bytes line = {0x2A, 0, 0, 0, 3, 0, 23, 0, 0, 0, 2,    1,    0xF1, 20, 10,
                0,    1, 1, 1, 1, 0, 0,  0, 1, 0, 'a',  '.',  'c',  0,  0,
                0,    0, 0, 0, 5, 2, 0,  4, 0, 0, 0x08, 0x01, 0,    1,  1};
  for (size_t n = 0; n <= frame.size(); ++n) {
    Bytes cut(frame.begin(), frame.begin() + static_cast<long>(n));
    capture([&] { dwarf_frame_dump(cut, 4); });
  }
  for (size_t n = 0; n <= line.size(); ++n) {
    Bytes cut(line.begin(), line.begin() + static_cast<long>(n));
    capture([&] {
      dwarf_line_dump(cut);
      dwarf_pubnames_dump(cut);
      dwarf_aranges_dump(cut);
      dwarf_loc_dump(cut, 4);
      dwarf_ranges_dump(cut, 2);
      dwarf_abbrev_dump(cut);
      dwarf_info_dump(cut, cut, cut);
    });
  }
  std::string whole = capture([&] { dwarf_line_dump(line); });
  EXPECT_NE(whole.find("DW_LNS_const_add_pc     : (Advance Address by 0x18 to 0x418)"),
            std::string::npos)
      << whole;
}

}  // namespace
