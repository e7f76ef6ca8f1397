// The installation's baseline, mid-range and enhanced mid-range devices
// (korc.ini), and the mid-range storing and widening rules on fixture
// devices: every device loads cleanly, and the bank arithmetic, register
// tables and widening answer what the device notes say.
#include <string>
#include <vector>

#include "device_test.h"

namespace {

// Both loaders run with the staged data directory set. The installed devices come from there by
// name alone, while the fixture devices come from a file of the test inputs that holds cases for
// single storing rules.
class KorDevices : public testing::Test {
 protected:
  void SetUp() override { useStagedInstallation(); }

  static chip_info *load(const char *name) { return loadDevice(name); }
  // The path is a temporary string that lives until the return expression is finished, so the
  // pointer is valid for the whole load but not after it.
  static chip_info *fixture(const char *name) {
    return loadDevice(name, inputPath("midrange.ini").c_str());
  }
};

TEST_F(KorDevices, EveryDeviceLoadsWithoutAMessage) {
  // The order is that of the file, with the mid-range and enhanced devices ahead of the baseline
  // ones.
  expectEveryDeviceLoads("korc.ini", {"16F84A", "16F2A08", "16F1E20", "12F1B10", "10F1B02"});
}

TEST_F(KorDevices, FoundByNameAndSuffix) {
  EXPECT_EQ(stagedDat("korc.ini"), chip_INI_path("16F84A"));
  chip_info *ci = keepDevice(chipinfo_load(nullptr, "16f84a"));
  ASSERT_NE(nullptr, ci);
  EXPECT_STREQ("16F84A", ci->c_name);
  // Reusing the pointer loses nothing, because the first record is already held by keepDevice. The
  // ending F1B02 fits one device only, so it is enough to find it.
  ci = keepDevice(chipinfo_load(nullptr, "F1B02"));
  ASSERT_NE(nullptr, ci);
  EXPECT_STREQ("10F1B02", ci->c_name);
  // The extra letter at the end must make the lookup fail: a device name that merely contains the
  // start of the wanted text is no match.
  EXPECT_EQ(nullptr, chipinfo_load(nullptr, "1B10X"));
}

TEST_F(KorDevices, ArchitectureAndMemoryQueries) {
  struct Case {
    const char *name;
    uint32_t arch;
    uint64_t romsize;
    // The first count covers all banks, while rambanks counts only those with RAM: 16F1E20 has 32
    // banks but RAM in just two of them.
    uint32_t banks, banksize, rambanks, pagesize, stackdepth;
    bool common;
    // The common bank expected is the last bank, so 2, 4 and 32 banks give 1, 3 and 31, and a
    // device without common RAM gives 0. The select mask is nonzero only for the enhanced device,
    // where 31 covers its 32 banks.
    uint32_t commonBank, bankSelMask, eepromSize, intVector;
    bool interrupts, reset;
    uint32_t configLo, idlocLo;
  } cases[] = {
      {"16F84A", CHIP_ARCH_KOR14, 0x400, 2, 0x80, 2, 0x800, 8, true, 1, 0, 0x40, 4, true, false,
       0x2007, 0x2000},
      {"16F2A08", CHIP_ARCH_KOR14, 0x2000, 4, 0x80, 4, 0x800, 8, true, 3, 0, 0x100, 4, true, false,
       0x2007, 0x2000},
      {"16F1E20", CHIP_ARCH_KOR14E, 0x800, 32, 0x80, 2, 0x800, 16, true, 31, 31, 0x100, 4, true,
       true, 0x8007, 0x8000},
      {"12F1B10", CHIP_ARCH_KOR12, 0x400, 2, 0x20, 2, 0x200, 2, true, 1, 0, 0, 0, false, false,
       0xFFF, 0x400},
      {"10F1B02", CHIP_ARCH_KOR12, 0x100, 1, 0x20, 1, 0x200, 2, false, 0, 0, 0, 0, false, false,
       0xFFF, 0x100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chip_info *ci = load(c.name);
    ASSERT_NE(nullptr, ci);
    EXPECT_EQ(c.arch, ci->c_arch->a_mask);
    EXPECT_TRUE(isKOR(ci));
    EXPECT_FALSE(isKOR18(ci));
    EXPECT_EQ(c.arch == CHIP_ARCH_KOR12, isKOR12(ci));
    EXPECT_EQ(c.arch == CHIP_ARCH_KOR12, isKOR12Family(ci));
    // The KOR14 family test must accept the enhanced core too, whereas the KOR14E test accepts
    // that core alone.
    EXPECT_EQ(c.arch != CHIP_ARCH_KOR12, isKOR14Family(ci));
    EXPECT_EQ(c.arch == CHIP_ARCH_KOR14E, isKOR14EFamily(ci));
    EXPECT_EQ(c.romsize, ci->c_romsize);
    EXPECT_EQ(c.banks, ci->c_banks);
    EXPECT_EQ(c.banksize, ci->c_banksize);
    // The stored count and the length of the range vector are separate fields, so both are checked
    // against the same number.
    EXPECT_EQ(c.rambanks, ci->c_rambankCount);
    EXPECT_EQ(c.rambanks, vec_size(ci->c_rambanks));
    EXPECT_EQ(c.pagesize, ci->c_pagesize);
    EXPECT_EQ(c.stackdepth, ci->c_stackdepth);
    EXPECT_EQ(c.common, chip_hasCommon(ci));
    EXPECT_EQ(c.commonBank, chip_commonBank(ci));
    EXPECT_EQ(c.bankSelMask, chip_bankSelMask(ci));
    EXPECT_EQ(c.eepromSize != 0, chip_hasEEPROM(ci));
    EXPECT_EQ(c.eepromSize, chip_eepromSize(ci));
    EXPECT_EQ(c.intVector, chip_intVector(ci));
    EXPECT_EQ(c.interrupts, chip_hasInterrupts(ci));
    EXPECT_EQ(c.reset, chip_hasReset(ci));
    EXPECT_EQ(c.reset, chip_hasSwbp(ci));
    EXPECT_FALSE(chip_supportsIVT(ci));
    EXPECT_FALSE(chip_inCommon(ci, 0x70));  // a KOR18 query
    EXPECT_TRUE(chip_hasConfigMem(ci));
    EXPECT_TRUE(chip_inConfigMem(ci, c.configLo));
    EXPECT_FALSE(chip_inConfigMem(ci, c.configLo - 1));
    EXPECT_TRUE(chip_hasUserID(ci));
    // The ID area is four words long: for 16F84A it runs from 0x2000 to 0x2003, and 0x2004 is
    // outside.
    EXPECT_TRUE(chip_inUserID(ci, c.idlocLo + 3));
    EXPECT_FALSE(chip_inUserID(ci, c.idlocLo + 4));
    EXPECT_EQ(CHIP_FLASHTYPE_ABSENT, ci->c_flashtype);
    EXPECT_EQ(CHIP_OSCHOW_NONE, ci->c_oschow);
    EXPECT_EQ(c.eepromSize ? CHIP_EEPROMINT_EEREG : CHIP_EEPROMINT_NONE, ci->c_eepromint);
  }
  // These calls take no device and come after the loop has loaded devices of this family.
  // Arguments 1 and 3 give the same kind, and 4 is already out of range with 0.
  EXPECT_EQ(3u, chip_ivtKind(0));
  EXPECT_EQ(2u, chip_ivtKind(1));
  EXPECT_EQ(2u, chip_ivtKind(3));
  EXPECT_EQ(0u, chip_ivtKind(4));
}

// Linear memory strings together the general RAM of the banks, 0x50 bytes from offset 0x20 of each
// 0x80-byte bank. Address 0x20A0 is 0xA0 past the linear base, which is two full banks, so it maps
// to offset 0x20 of bank 2, or 0x120.
TEST_F(KorDevices, EnhancedBankArithmetic) {
  chip_info *ci = load("16F1E20");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(0x2000u, ci->c_linearbase);
  EXPECT_EQ(0x20u, chip_gprBase(ci));
  EXPECT_EQ(0x50u, chip_gprBankSize(ci));
  struct Case {
    uint32_t linear, banked;
  } cases[] = {{0x2000, 0x020}, {0x204F, 0x06F}, {0x2050, 0x0A0}, {0x206F, 0x0BF}, {0x20A0, 0x120}};
  // Each pair is converted both ways, so the two functions must be exact inverses, also at the
  // step from 0x204F to 0x2050 where the bank changes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.linear);
    EXPECT_EQ(c.banked, chip_linearToBanked(ci, c.linear));
    EXPECT_EQ(c.linear, chip_bankedToLinear(ci, c.banked));
  }
  EXPECT_EQ(0u, chip_bankOf(ci, 0));
  // 0x1A5 divided by the bank size 0x80 gives bank 3, which begins at 0x180; bank 5 begins at 5
  // times 0x80, or 0x280.
  EXPECT_EQ(3u, chip_bankOf(ci, 0x1A5));
  EXPECT_EQ(0x180u, chip_bankFloor(ci, 0x1A5));
  EXPECT_EQ(0x280u, chip_bankBase(ci, 5));

  struct Block {
    uint32_t start;
    // The length is signed so that a negative one can be passed; like zero, it must give no
    // ranges. A block of 0x70 from 0x2000 fills the 0x50 bytes of bank 0 and leaves 0x20 for bank
    // 1, ending at 0xBF.
    int64_t length;
    std::vector<std::string> ranges;
  } blocks[] = {
      {0x2000, 0x70, {"20-6F", "A0-BF"}},  // all linear memory: banks 0 and 1
      {0x2040, 0x20, {"60-6F", "A0-AF"}},
      {0x0A0, 0x10, {"A0-AF"}},  // a banked start stays
      {0x2000, 0, {}},
      {0x2000, -1, {}},
  };
  for (const Block &b : blocks) {
    SCOPED_TRACE(b.start);
    // The caller owns the returned vector and its ranges, and takeRangeTexts frees both after
    // reading them.
    EXPECT_EQ(b.ranges, takeRangeTexts(chip_linearRanges(ci, b.start, b.length)));
  }

  // Other cores keep their addresses.
  chip_info *plain = load("16F2A08");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(0u, chip_gprBase(plain));
  EXPECT_EQ(0x2050u, chip_linearToBanked(plain, 0x2050));
  EXPECT_EQ(0xA0u, chip_bankedToLinear(plain, 0xA0));
  EXPECT_EQ(1u, chip_bankOf(plain, 0xA0));

  // A device without common RAM has no bank end to cut the block at.
  chip_info *noCommon = load("10F1B02");
  ASSERT_NE(nullptr, noCommon);
  // The case below makes sense only if the device really has no common ranges, so this is checked
  // first.
  ASSERT_EQ(0u, vec_size(noCommon->c_commons));
  EXPECT_EQ((std::vector<std::string>{"10-1F"}),
            takeRangeTexts(chip_linearRanges(noCommon, 0x10, 0x10)));
}

// Widening adds the missing banks by repeating the RAM at bank steps: C-4F of 16F84A appears again
// at 8C, 10C and 18C. The four banks of 16F2A08 keep their uneven starts, where a plain copy of
// bank 0 would put bank 2 at 120 instead of 110.
TEST_F(KorDevices, WidenedToTheArchitecture) {
  struct Case {
    const char *name;
    uint64_t romsize;
    uint32_t banks, eepromHi;
    std::vector<std::string> rambanks, commons;
  } cases[] = {
      {"16F84A",
       0x2000,
       4,
       0x213F,
       {"C-4F", "8C-CF", "10C-14F", "18C-1CF"},
       {"C-4F", "8C-CF", "10C-14F", "18C-1CF"}},
      {"16F2A08",
       0x2000,
       4,
       0x21FF,
       {"20-7F", "A0-FF", "110-17F", "190-1FF"},
       {"70-7F", "F0-FF", "170-17F", "1F0-1FF"}},
      // Baseline program memory ends below the configuration word.
      {"12F1B10",
       0xFFE,
       4,
       0,
       {"7-1F", "27-3F", "47-5F", "67-7F"},
       {"7-F", "27-2F", "47-4F", "67-6F"}},
      {"10F1B02", 0xFFE, 4, 0, {"10-1F", "30-3F", "50-5F", "70-7F"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chip_info *ci = load(c.name);
    ASSERT_NE(nullptr, ci);
    chip_maximise(ci);
    EXPECT_EQ(c.romsize, ci->c_romsize);
    EXPECT_EQ(c.banks, ci->c_banks);
    EXPECT_EQ(c.eepromHi, ci->c_eeprom.hi);
    EXPECT_EQ(c.rambanks, rangeTexts(ci->c_rambanks));
    EXPECT_EQ(c.commons, rangeTexts(ci->c_commons));
  }

  chip_info *ci = load("16F1E20");
  ASSERT_NE(nullptr, ci);
  chip_maximise(ci);
  EXPECT_EQ(0x8000u, ci->c_romsize);
  EXPECT_EQ(32u, ci->c_banks);
  std::vector<std::string> rambanks = rangeTexts(ci->c_rambanks);
  // Entries up to 31 are read next, so a wrong size has to stop the test here. Bank 1 stays short
  // at A0-BF, while the added banks reach the bank end: bank 31 starts at 0xF80, and offset 0x20
  // makes that FA0.
  ASSERT_EQ(32u, rambanks.size());
  EXPECT_EQ("A0-BF", rambanks[1]);
  EXPECT_EQ("120-17F", rambanks[2]);
  EXPECT_EQ("FA0-FFF", rambanks[31]);
  EXPECT_EQ(32u, vec_size(ci->c_commons));

  ci = fixture("WIDEN");
  ASSERT_NE(nullptr, ci);
  chip_maximise(ci);
  EXPECT_EQ((std::vector<std::string>{"20-7F", "A0-FF", "120-17F", "1A0-1FF"}),
            rangeTexts(ci->c_rambanks));
}

// Copies are made only after the last described bank, each one bank size above the one before. The
// range at 0x120 lies in bank 2, so filling up to five banks adds bank 3 at 0x1A0 and bank 4 at
// 0x220, which makes three entries and not five.
TEST_F(KorDevices, FillBanks) {
  vector *v = vec_new();
  chip_fillBanks(v, 4, 0x80);
  EXPECT_EQ(0u, vec_size(v));  // nothing described: nothing to copy
  // The pointer starts as null, an empty list, and add_discrete_range puts the new range into it;
  // the vector then holds that range.
  mem_range *r = nullptr;
  add_discrete_range(&r, 0x120, 0x16F);
  vec_add(v, r);  // bank 2 described: banks 0 to 2 count as described
  chip_fillBanks(v, 5, 0x80);
  EXPECT_EQ((std::vector<std::string>{"120-16F", "1A0-1EF", "220-26F"}), rangeTexts(v));
  chip_fillBanks(v, 2, 0x80);  // already enough
  // This has to be the last use of the vector, since takeRangeTexts frees it together with its
  // ranges.
  EXPECT_EQ(3u, takeRangeTexts(v).size());
}

TEST_F(KorDevices, StoringRules) {
  struct Flash {
    const char *device;
    uint32_t write, erase;
  } flash[] = {{"FLASHW", 0x20, 0x20}, {"FLASHWE", 0x20, 0x40}, {"FLASHEW", 0x20, 0x40}};
  // FLASHW must end with an erase size equal to its write size, while the other two fixtures must
  // both store 0x20 for writing and 0x40 for erasing.
  for (const Flash &f : flash) {
    SCOPED_TRACE(f.device);
    chip_info *ci = fixture(f.device);
    ASSERT_NE(nullptr, ci);
    EXPECT_EQ(f.write, ci->c_flashWrite);
    EXPECT_EQ(f.erase, ci->c_flashErase);
  }

  chip_info *ci = fixture("VOLSFRS");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ((std::vector<std::string>{"0-1F"}), rangeTexts(ci->c_volsfrs));

  ci = fixture("EEZERO");
  ASSERT_NE(nullptr, ci);
  // An EEPROM of size zero has to count as none at all, in both queries.
  EXPECT_FALSE(chip_hasEEPROM(ci));
  EXPECT_EQ(0u, chip_eepromSize(ci));

  ci = fixture("THREEBANKS");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(3u, ci->c_rambankCount);
  EXPECT_EQ((std::vector<std::string>{"0-5F", "60-7F"}), rangeTexts(ci->c_commons));
}

// An alias can lead to one byte of a joined register: SPBRG finds the 8-bit SP1BRGL, although the
// 16-bit SP1BRG has the same address 0x19B. Registers without parts must give an empty list.
TEST_F(KorDevices, Registers) {
  struct Case {
    const char *device, *name, *primary;
    uint32_t address, width;
    std::vector<std::string> kids;
  } cases[] = {
      {"16F84A", "INDF", "INDF", 0x000, 8, {}},
      {"16F84A", "option_reg", "OPTION_REG", 0x081, 8, {}},
      {"16F2A08", "TMR1", "TMR1", 0x00E, 16, {"TMR1L", "TMR1H"}},
      {"16F2A08", "ADRESL", "ADRESL", 0x09E, 8, {}},
      {"16F1E20", "FSR0", "FSR0", 0x004, 16, {"FSR0L", "FSR0H"}},
      {"16F1E20", "SP1BRG", "SP1BRG", 0x19B, 16, {"SP1BRGL", "SP1BRGH"}},
      {"16F1E20", "SPBRG", "SP1BRGL", 0x19B, 8, {}},
      {"16F1E20", "SPBRGH", "SP1BRGH", 0x19C, 8, {}},
      {"16F1E20", "SSPCON", "SSP1CON1", 0x215, 8, {}},
      {"16F1E20", "TOSH", "TOSH", 0xFEF, 8, {}},
      {"12F1B10", "GPIO", "GPIO", 0x06, 8, {}},
      {"10F1B02", "OSCCAL", "OSCCAL", 0x05, 8, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.name);
    chip_info *ci = load(c.device);
    ASSERT_NE(nullptr, ci);
    sfr *r = chip_findSFR(ci, c.name);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ(c.primary, r->sfr_name);
    EXPECT_EQ(c.address, r->sfr_address);
    EXPECT_EQ(c.width, r->sfr_width);
    std::vector<std::string> kids;
    for (uint32_t i = 0; i < vec_size(r->sfr_kids); ++i)
      kids.push_back(static_cast<sfr *>(vec_elementAt(r->sfr_kids, i))->sfr_name);
    EXPECT_EQ(c.kids, kids);
  }

  // Fields: the register's bits by name, and every register with a name.
  struct Bit {
    const char *device, *reg, *field;
    uint32_t position;
  } bits[] = {
      {"16F84A", "STATUS", "RP0", 5},     {"16F84A", "INTCON", "EEIE", 6},
      {"16F84A", "OPTION_REG", "PSA", 3}, {"16F2A08", "INTCON", "PEIE", 6},
      {"16F1E20", "BSR", "BSR4", 4},      {"16F1E20", "OPTION_REG", "NOT_WPUEN", 7},
      {"12F1B10", "STATUS", "PA0", 5},    {"10F1B02", "OSCCAL", "FOSC4", 0},
  };
  for (const Bit &b : bits) {
    SCOPED_TRACE(std::string(b.device) + " " + b.field);
    chip_info *ci = load(b.device);
    ASSERT_NE(nullptr, ci);
    // The field is looked up within its own register, since devices may use one field name in
    // several registers.
    sfr_field *f = sfr_findField(chip_findSFR(ci, b.reg), b.field);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(b.position, f->fld_position);
  }
  chip_info *ci = load("16F84A");
  ASSERT_NE(nullptr, ci);
  EXPECT_EQ(nullptr, chip_findSFR(ci, "OSCCAL"));
  // This search goes over the whole device instead of one register, and returns one entry for each
  // register that has the field.
  EXPECT_EQ(1u, vec_size(chip_findFields(ci, "NOT_PD")));
}

}  // namespace
