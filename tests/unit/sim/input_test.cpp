// The simulator's inputs: Intel HEX images (every record type, the places
// data may go, and the faults reported with their line) and the linker's
// symbol files in both forms.
#include "encode.h"

#include <cstdio>
#include <map>

namespace {

// One HEX record with its checksum.
std::string record(uint8_t type, uint16_t offset, const std::vector<uint8_t> &data) {
  // The head is the byte count, the offset with its high byte first, and the type. The count is a
  // single byte, so data may hold at most 255 bytes.
  std::vector<uint8_t> bytes = {uint8_t(data.size()), uint8_t(offset >> 8), uint8_t(offset), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = uint8_t(sum + b);
  // The checksum is the two's complement of the sum, so that all bytes of a record add up to 0
  // modulo 256. For data 0x12 0x34 at offset 0 the sum is 0x48 and the checksum 0xB8.
  bytes.push_back(uint8_t(-sum));
  std::string line = ":";
  // Two digits and the terminating null.
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    line += buf;
  }
  return line + "\n";
}
const std::string eof = ":00000001FF\n";

class HexInput : public SimFixture {
 protected:
  std::string error;
  // Selects the device before loading, because the addresses a record may use depend on the chip.
  // On failure the message is left in error for the test to compare.
  bool loadText(const char *chip, const std::string &text) {
    device(chip);
    return sim_loadHexText(sim, text, error);
  }
};

TEST_F(HexInput, DataAndAddressRecords) {
  // A type 4 record gives the upper 16 bits for the data records after it: 0x0030 turns offset
  // 0x0006 into 0x300006. The second one goes back to 0 before the type 2 record sets a segment
  // base. The start address records, types 5 and 3, must be accepted without disturbing the data.
  std::string text = record(0, 0x0000, {0x05, 0x0E, 0x03, 0x00}) + record(4, 0, {0x00, 0x30}) +
                     record(0, 0x0006, {0xBF}) + record(4, 0, {0x00, 0x00}) +
                     record(2, 0, {0x10, 0x00}) + record(0, 0x0010, {0xAA}) +
                     record(5, 0, {0, 0, 0, 0}) + record(3, 0, {0, 0, 0, 0}) + eof;
  ASSERT_TRUE(loadText("18F4X128", text)) << error;
  EXPECT_EQ(sim_readProg(sim, 0), 0x05);
  EXPECT_EQ(sim_readProg(sim, 3), 0x00);
  // The first data record ends at address 3 and no other record covers 4.
  EXPECT_EQ(sim_readProg(sim, 4), 0xFF) << "unprogrammed";
  EXPECT_EQ(sim_readProg(sim, 0x300006), 0xBF);
  EXPECT_EQ(sim_readProg(sim, 0x10010), 0xAA) << "segment base 0x1000 << 4";
}

TEST_F(HexInput, RunsWhatItLoaded) {
  // movlw 5; sleep, with lower-case digits, CR LF line ends and a blank line
  std::string text = ":04000000050E0300e6\r\n\r\n:00000001ff\r\n";
  ASSERT_TRUE(loadText("18F2A64", text)) << error;
  sim_reset(sim);
  EXPECT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(w(), 5);
}

TEST_F(HexInput, EverythingAfterTheEndIsIgnored) {
  // The trailing text has no colon, so reading it as a record would fail the load.
  ASSERT_TRUE(loadText("18F2A64", eof + "garbage\n")) << error;
}

TEST_F(HexInput, Faults) {
  std::string good = record(0, 0, {0x00, 0x00});
  std::string bad = record(0, 0, {0x12, 0x34});
  // The string ends in a newline, so this is the last checksum digit. Flipping its low bit turns
  // '8' into '9', still a hexadecimal digit, so the fault found is the checksum and not a bad
  // digit.
  bad[bad.size() - 2] ^= 1;  // spoil the checksum
  // Each text is meant to have one fault. ":0400000001FB" announces four data bytes and has none,
  // but its checksum is right (0x04 + 0x01 + 0xFB = 0x100), so the length is what gets reported.
  // Upper address 0x0001 with offset 0 gives 0x10000, the first address past the program memory of
  // the 18F2A64.
  struct Case {
    const char *name;
    const char *chip;
    std::string text;
    const char *error;
  } cases[] = {
      {"checksum", "18F2A64", good + bad + eof, "line 2: checksum error"},
      {"no colon", "18F2A64", "00000001FF\n", "line 1: record does not start with ':'"},
      {"odd digits", "18F2A64", ":00000001F\n", "line 1: odd number of hexadecimal digits"},
      {"bad digit", "18F2A64", ":0000000G0F\n", "line 1: bad hexadecimal digit"},
      {"short record", "18F2A64", ":0400000001FB\n",
       "line 1: record length does not match its byte count"},
      {"unknown type", "18F2A64", record(6, 0, {}) + eof, "line 1: unknown record type 6"},
      {"linear address size", "18F2A64", record(4, 0, {1}) + eof,
       "line 1: extended linear address record without 2 data bytes"},
      {"no end record", "18F2A64", good, "no end-of-file record"},
      {"beyond program memory", "18F2A64", record(4, 0, {0x00, 0x01}) + good + eof,
       "line 2: address 0x010000 outside the memory of the 18F2A64"},
      {"between the special areas", "18F2A64",
       record(4, 0, {0x00, 0x30}) + record(0, 0x000E, {0}) + eof,
       "line 2: address 0x30000E outside the memory of the 18F2A64"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(loadText(c.chip, c.text));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(HexInput, SpecialAreasOfEachDevice) {
  // Mostly the last address of an area and the first one after it, such as 0x7FFF and 0x8000 on
  // the 18F1A32.
  struct Case {
    const char *chip;
    uint32_t addr;
    bool accepted;
  } cases[] = {
      {"18F2A64", 0x200007, true},  {"18F2A64", 0x200008, false},  {"18F2A64", 0x30000D, true},
      {"18F2A64", 0xF003FF, true},  {"18F2A64", 0xF00400, false},  {"18F1A32", 0xF000FF, true},
      {"18F1A32", 0xF00100, false}, {"18F1A32", 0x7FFF, true},     {"18F1A32", 0x8000, false},
      {"18F4X128", 0x20000F, true}, {"18F4X128", 0x30000C, false}, {"18F4X128", 0x3103FF, true},
      {"18F4X128", 0x3FFFFC, true}, {"18F4X128", 0x1FFFF, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.addr));
    // The address is split between the two records: 0x3103FF becomes the upper half 0x0031 and the
    // offset 0x03FF.
    std::string text = record(4, 0, {uint8_t(c.addr >> 24), uint8_t(c.addr >> 16)}) +
                       record(0, uint16_t(c.addr), {0x42}) + eof;
    EXPECT_EQ(loadText(c.chip, text), c.accepted) << error;
    if (c.accepted) {
      EXPECT_EQ(sim_readProg(sim, c.addr), 0x42);
    }
  }
}

TEST_F(HexInput, MissingFile) {
  device("18F2A64");
  EXPECT_FALSE(sim_loadHexFile(sim, "/nonexistent/prog.hex", error));
  EXPECT_EQ(error, "cannot open /nonexistent/prog.hex");
}

TEST(SymbolFile, ExtendedForm) {
  const char *text =
      "_main 10 0 CODE 0\n"
      "_result 60 0 COMRAM 1\n"
      "_far 1A0 -100 BANK1 1\n"
      "btemp reg 4\n"
      "_loc stk -2\n"
      "_main 20\n"
      "%segments\n"
      "text 10 3F CODE 10 0\n"
      "%locals\n"
      "main.obj\n"
      "l7 1E 0 CODE 0\n";
  std::map<std::string, uint32_t> syms;
  sim_parseSymbols(text, syms);
  // Only the plain symbols of the first part are expected, with hexadecimal values. The register
  // and stack entries and the lines under %segments and %locals give no symbol, and the later
  // "_main 20" leaves 0x10 in place.
  EXPECT_EQ(syms,
            (std::map<std::string, uint32_t>{{"_main", 0x10}, {"_result", 0x60}, {"_far", 0x1A0}}));
}

TEST(SymbolFile, PlainForm) {
  std::map<std::string, uint32_t> syms;
  // Here the address comes before the name, again in hexadecimal.
  sim_parseSymbols("0010 _main\n0060 _result\n", syms);
  EXPECT_EQ(syms, (std::map<std::string, uint32_t>{{"_main", 0x10}, {"_result", 0x60}}));
}

TEST(SymbolFile, MissingFile) {
  std::map<std::string, uint32_t> syms;
  std::string error;
  EXPECT_FALSE(sim_readSymbols("/nonexistent/prog.sym", syms, error));
  EXPECT_EQ(error, "cannot open /nonexistent/prog.sym");
}

}  // namespace

// The installation's chip information and the simulator's device models
// agree: every KOR18 device of the file is simulated, with the sizes, the
// access-bank split, the SFR area and the core register addresses the file
// gives.
TEST(ChipInfo, EveryDeviceOfTheInstallationAgrees) {
  std::map<std::string, SimChipSection> sections;
  std::string error;
  ASSERT_TRUE(sim_readChipInfo(ZV_SIM_CHIPINFO, sections, error)) << error;
  // With no sections the loop below would check nothing and the test would pass.
  ASSERT_FALSE(sections.empty());
  for (const auto &[name, section] : sections) {
    SCOPED_TRACE(name);
    const SimDevice *dev = sim_findDevice(name);
    // Must end the test on failure, since dev is dereferenced next.
    ASSERT_NE(dev, nullptr) << "not simulated";
    EXPECT_EQ(sim_checkChipInfo(*dev, section), "");
    // A register only the file knows resolves once the file is used.
    Sim sim;
    sim_init(sim, dev);
    EXPECT_FALSE(sim_regAddress(sim, "portb").has_value());
    sim_useChipInfo(sim, section);
    // Lookup by a lower-case name must find the upper-case key. The call to at() throws when a
    // section has no PORTB, which fails the test.
    EXPECT_EQ(sim_regAddress(sim, "portb"), section.cs_sfrs.at("PORTB"));
  }
}

TEST(ChipInfo, DifferencesAreNamed) {
  // Numbers are hexadecimal without a prefix, and the ends of ranges are inclusive. The
  // differences name the address after the end, so COMMON=0-5F is reported as 0x60.
  const std::string good =
      "# comment\n"
      "[18F2A64]\n"
      "ROMSIZE=10000\nRAMSIZE=F80\nCOMMON=0-7F\nSFRCOMMON=F80-FFF\nSFRBANKS=F80-FFF\n"
      "BSRBITS=4\nSTACKDEPTH=1F\nSFR=STATUS,FD8,8\nSFR=PortB,F81,8\n";
  const SimDevice *dev = sim_findDevice("18F2A64");
  struct Case {
    const char *from, *to, *difference;
  } cases[] = {
      {"", "", ""},
      {"ROMSIZE=10000", "ROMSIZE=8000",
       "ROMSIZE is 0x8000 in the chip information, 0x10000 in the simulator"},
      {"COMMON=0-7F", "COMMON=0-5F",
       "the end of COMMON is 0x60 in the chip information, 0x80 in the simulator"},
      {"SFRCOMMON=F80-FFF", "SFRCOMMON=F60-FFF",
       "the start of SFRCOMMON is 0xF60 in the chip information, 0xF80 in the simulator"},
      {"BSRBITS=4", "BSRBITS=6", "BSRBITS is 0x6 in the chip information, 0x4 in the simulator"},
      {"SFR=STATUS,FD8", "SFR=STATUS,FD9",
       "STATUS is 0xFD9 in the chip information, 0xFD8 in the simulator"},
      {"RAMSIZE=F80\n", "", "no RAMSIZE"},
  };
  for (const Case &c : cases) {
    std::string text = good;
    // The empty first case keeps the text as it is and expects no difference. If from is no longer
    // found in good, replace() throws, so an outdated case can't pass unnoticed.
    if (*c.from) text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    std::map<std::string, SimChipSection> sections;
    sim_parseChipInfo(text, sections);
    // Checked first because operator[] below would quietly create an empty section.
    ASSERT_EQ(sections.count("18F2A64"), 1u);
    EXPECT_EQ(sim_checkChipInfo(*dev, sections["18F2A64"]), c.difference) << c.to;
  }
  std::map<std::string, SimChipSection> sections;
  sim_parseChipInfo(good, sections);
  EXPECT_EQ(sections["18F2A64"].cs_sfrs.at("PORTB"), 0xF81u) << "names in upper case";
}
