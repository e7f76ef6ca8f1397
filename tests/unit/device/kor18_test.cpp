// The installation's KOR18 devices (korc-18.ini): every device loads
// cleanly, and the device queries, register tables and interrupt data
// answer what the device notes say.
#include <string>
#include <vector>

#include "device_test.h"

namespace {

// Every test starts by pointing the data directory at the staged installation, so a load without a
// file name reads the installed device files. A failed assertion in SetUp is fatal, and the
// framework then skips the test body, so no test goes on with a wrong path.
class Kor18Devices : public testing::Test {
 protected:
  void SetUp() override { useStagedInstallation(); }

  // Loads without naming a file. The helper reports a missing device only with a non-fatal check,
  // so each test that goes on to use the record asserts that it is not null first. The record is
  // kept for the rest of the program, so no test frees it.
  static chip_info *load(const char *name) { return loadDevice(name); }
};

TEST_F(Kor18Devices, EveryDeviceLoadsWithoutAMessage) {
  // The list is compared as a whole vector in file order, so adding, removing or moving a device
  // in the information file means changing it here too.
  expectEveryDeviceLoads("korc-18.ini", {"18F1A32", "18F2A64", "18F3K64", "18F4X128"});
}

// Name matching goes through chipinfo_load, which accepts another letter case and a name's ending.
// F4X128 fits one device and finds it, but 64 ends two names, and an ambiguous ending must find
// nothing rather than the first match.
TEST_F(Kor18Devices, FoundByNameCaseAndSuffix) {
  EXPECT_EQ(stagedDat("korc-18.ini"), chip_INI_path("18F2A64"));
  struct Case {
    const char *wanted;
    // A null pointer here means that the lookup must fail; the loop picks its checks by it.
    const char *found;
  } cases[] = {
      {"18F2A64", "18F2A64"}, {"18f3k64", "18F3K64"},
      {"F4X128", "18F4X128"}, {"64", nullptr},  // 18F2A64 and 18F3K64
      {"18F9999", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wanted);
    chip_info *ci = keepDevice(chipinfo_load(stagedDat("korc-18.ini").c_str(), c.wanted));
    if (c.found) {
      ASSERT_NE(nullptr, ci);
      EXPECT_STREQ(c.found, ci->c_name);
      EXPECT_STREQ("VENDREL", ci->c_make);
    } else {
      EXPECT_EQ(nullptr, ci);
    }
  }
}

// Each memory area is probed at its edges: the last address inside must answer true and the one
// just outside it false. That catches limits that are off by one, which a probe in the middle
// would miss.
TEST_F(Kor18Devices, MemoryQueries) {
  struct Case {
    const char *name;
    // The common value is the last address of the low access part, and sfrcommonLo is the first
    // address of the register part. On 18F1A32 these are 0x7F and 0xF80, so 0x80 and 0xF7F are the
    // nearest addresses outside.
    uint32_t arch, romtop, ramsize, common, sfrcommonLo, gprBanks, eepromSize, bsrbits;
    uint32_t cfgLo, cfgHi, useridHi;
  } cases[] = {
      {"18F1A32", CHIP_ARCH_KOR18, 0x7FFF, 0x600, 0x7F, 0xF80, 6, 0x100, 4, 0x300000, 0x30000D,
       0x200007},
      {"18F2A64", CHIP_ARCH_KOR18, 0xFFFF, 0xF80, 0x7F, 0xF80, 16, 0x400, 4, 0x300000, 0x30000D,
       0x200007},
      {"18F3K64", CHIP_ARCH_KOR18, 0xFFFF, 0xF38, 0x5F, 0xF60, 16, 0x400, 4, 0x300000, 0x30000D,
       0x200007},
      {"18F4X128", CHIP_ARCH_KOR18XV, 0x1FFFF, 0x2000, 0x5F, 0x3F60, 32, 0x400, 6, 0x300000,
       0x30000B, 0x20000F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chip_info *ci = load(c.name);
    ASSERT_NE(nullptr, ci);
    EXPECT_EQ(c.arch, ci->c_arch->a_mask);
    EXPECT_TRUE(isKOR18(ci));
    EXPECT_FALSE(isKOR(ci));
    EXPECT_EQ(c.romtop, ci->c_romtop);
    EXPECT_EQ(c.ramsize, ci->c_ramsize);
    EXPECT_EQ(31u, ci->c_stackdepth);
    EXPECT_EQ(c.bsrbits, ci->c_bsrbits);

    EXPECT_TRUE(chip_hasCommon(ci));
    EXPECT_TRUE(chip_inCommon(ci, 0));
    EXPECT_TRUE(chip_inCommon(ci, c.common));
    EXPECT_FALSE(chip_inCommon(ci, c.common + 1));
    EXPECT_TRUE(chip_inSfrCommon(ci, c.sfrcommonLo));
    EXPECT_FALSE(chip_inSfrCommon(ci, c.sfrcommonLo - 1));
    EXPECT_TRUE(chip_inAccessBank(ci, c.common));
    EXPECT_TRUE(chip_inAccessBank(ci, c.sfrcommonLo));
    EXPECT_FALSE(chip_inAccessBank(ci, c.common + 1));
    // This call must come before the two with a null device, which are expected to answer for the
    // device passed here. The limits differ between cases: 0xF60 is inside for 18F3K64 but lies
    // below the 0xF80 limit of 18F2A64, the device before it, so an answer left over from that
    // device would fail.
    EXPECT_TRUE(chip_inSfrCommonCached(ci, c.sfrcommonLo));
    EXPECT_TRUE(chip_inSfrCommonCached(nullptr, c.sfrcommonLo));
    EXPECT_FALSE(chip_inSfrCommonCached(nullptr, c.sfrcommonLo - 1));
    EXPECT_EQ(0u, chip_commonBankNo(ci));
    // Banks are 0x100 bytes, so the shift turns the address into a bank number: 0xF80 gives bank
    // 0xF and 0x3F60 gives bank 0x3F.
    EXPECT_EQ(c.sfrcommonLo >> 8, chip_sfrCommonBankNo(ci));
    // A partly filled bank counts as one: 0xF38 bytes are fifteen full banks and a piece of the
    // next, so 18F3K64 has 16.
    EXPECT_EQ(c.gprBanks, vec_size(ci->c_gprbanks));

    EXPECT_TRUE(chip_hasEEPROM(ci));
    EXPECT_EQ(c.eepromSize, chip_eepromSize(ci));
    EXPECT_FALSE(chip_hasExtMem(ci));
    EXPECT_TRUE(chip_hasUserID(ci));
    EXPECT_TRUE(chip_inUserID(ci, 0x200000));
    EXPECT_TRUE(chip_inUserID(ci, c.useridHi));
    // The upper limits in the table are inclusive, so the address after each is the first one
    // outside the area.
    EXPECT_FALSE(chip_inUserID(ci, c.useridHi + 1));
    EXPECT_TRUE(chip_hasConfigMem(ci));
    EXPECT_TRUE(chip_inConfigMem(ci, c.cfgLo));
    EXPECT_TRUE(chip_inConfigMem(ci, c.cfgHi));
    EXPECT_FALSE(chip_inConfigMem(ci, c.cfgHi + 1));

    EXPECT_TRUE(chip_hasReset(ci));
    EXPECT_TRUE(chip_hasSwbp(ci));
    EXPECT_FALSE(chip_isJ(ci));
    EXPECT_TRUE(chip_hasInterrupts(ci));
    EXPECT_FALSE(isKOR14EFamily(ci));
    EXPECT_EQ(c.arch == CHIP_ARCH_KOR18XV, chip_supportsIVT(ci));
    // The extended device carries the CHIP_ARCH_KOR18XV mask but must also pass as
    // CHIP_ARCH_KOR18X, while the classic devices must not.
    EXPECT_EQ(c.arch == CHIP_ARCH_KOR18XV, chip_isArch(ci, CHIP_ARCH_KOR18X));
  }
}

// chip_maximise changes the record in place, so the expected values are read back from the same
// pointer.
TEST_F(Kor18Devices, WidenedToTheArchitecture) {
  struct Case {
    const char *name;
    uint32_t romtop, ramsize, eepromHi;
    // The first range starts right after the low access part, at 0x80 or 0x60. The last one stops
    // below the registers: 18F3K64 ends at 0xF37 because its register ANSELA sits at 0xF38, well
    // below its access limit of 0xF60.
    std::vector<std::string> gprbanks;
  } cases[] = {
      {"18F1A32",
       0x200000,
       0x1000,
       0xF000FF,
       {"80-FF", "100-1FF", "200-2FF", "300-3FF", "400-4FF", "500-5FF", "600-6FF", "700-7FF",
        "800-8FF", "900-9FF", "A00-AFF", "B00-BFF", "C00-CFF", "D00-DFF", "E00-EFF", "F00-F7F"}},
      {"18F3K64",
       0x200000,
       0x1000,
       0xF003FF,
       {"60-FF", "100-1FF", "200-2FF", "300-3FF", "400-4FF", "500-5FF", "600-6FF", "700-7FF",
        "800-8FF", "900-9FF", "A00-AFF", "B00-BFF", "C00-CFF", "D00-DFF", "E00-EFF", "F00-F37"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chip_info *ci = load(c.name);
    ASSERT_NE(nullptr, ci);
    chip_maximise(ci);
    EXPECT_EQ(c.romtop, ci->c_romtop);
    EXPECT_EQ(c.ramsize, ci->c_ramsize);
    EXPECT_EQ(c.eepromHi, ci->c_eeprom.hi);
    EXPECT_EQ(c.gprbanks, rangeTexts(ci->c_gprbanks));
  }

  // 64 banks of the extended device, less the access bank and the SFRs.
  chip_info *ci = load("18F4X128");
  ASSERT_NE(nullptr, ci);
  chip_maximise(ci);
  EXPECT_EQ(0x4000u, ci->c_ramsize);
  std::vector<std::string> banks = rangeTexts(ci->c_gprbanks);
  // One range for the rest of bank 0 plus banks 1 to 0x38 (56 of them) makes 57. The assertion is
  // fatal because front and back must not be called on an empty vector.
  ASSERT_EQ(57u, banks.size());
  EXPECT_EQ("60-FF", banks.front());
  EXPECT_EQ("3800-38FF", banks.back());
}

// The core registers every KOR18 device has at the classic addresses (the
// extended device 0x3000 above them).
const std::vector<std::pair<const char *, uint32_t>> coreRegisters = {
    {"TOSU", 0xFFF},    {"TOSH", 0xFFE},     {"TOSL", 0xFFD},     {"STKPTR", 0xFFC},
    {"PCLATU", 0xFFB},  {"PCLATH", 0xFFA},   {"PCL", 0xFF9},      {"TBLPTRU", 0xFF8},
    {"TBLPTRH", 0xFF7}, {"TBLPTRL", 0xFF6},  {"TABLAT", 0xFF5},   {"PRODH", 0xFF4},
    {"PRODL", 0xFF3},   {"INTCON", 0xFF2},   {"INTCON2", 0xFF1},  {"INTCON3", 0xFF0},
    {"INDF0", 0xFEF},   {"POSTINC0", 0xFEE}, {"POSTDEC0", 0xFED}, {"PREINC0", 0xFEC},
    {"PLUSW0", 0xFEB},  {"FSR0H", 0xFEA},    {"FSR0L", 0xFE9},    {"WREG", 0xFE8},
    {"INDF1", 0xFE7},   {"POSTINC1", 0xFE6}, {"POSTDEC1", 0xFE5}, {"PREINC1", 0xFE4},
    {"PLUSW1", 0xFE3},  {"FSR1H", 0xFE2},    {"FSR1L", 0xFE1},    {"BSR", 0xFE0},
    {"INDF2", 0xFDF},   {"POSTINC2", 0xFDE}, {"POSTDEC2", 0xFDD}, {"PREINC2", 0xFDC},
    {"PLUSW2", 0xFDB},  {"FSR2H", 0xFDA},    {"FSR2L", 0xFD9},    {"STATUS", 0xFD8},
};

// The table is written once for the classic addresses and shifted for the extended device, so WREG
// is expected at 0xFE8 on three devices and at 0x3FE8 on 18F4X128.
TEST_F(Kor18Devices, CoreRegistersAtTheirAddresses) {
  for (const char *name : {"18F1A32", "18F2A64", "18F3K64", "18F4X128"}) {
    chip_info *ci = load(name);
    ASSERT_NE(nullptr, ci);
    uint32_t offset = std::string(name) == "18F4X128" ? 0x3000 : 0;
    for (const auto &[reg, address] : coreRegisters) {
      SCOPED_TRACE(std::string(name) + " " + reg);
      sfr *r = chip_findSFR(ci, reg);
      ASSERT_NE(nullptr, r);
      EXPECT_EQ(address + offset, r->sfr_address);
      EXPECT_EQ(8u, r->sfr_width);
    }
    // Status bits and the interrupt-control bits shared by every device.
    struct Bit {
      const char *reg, *field;
      uint32_t position;
    } bits[] = {{"STATUS", "C", 0},   {"STATUS", "Z", 2},    {"STATUS", "N", 4},
                {"INTCON", "GIE", 7}, {"INTCON", "GIEH", 7}, {"INTCON", "TMR0IF", 2},
                {"RCON", "IPEN", 7}};
    // These fields are one bit wide, so the mask must be that single bit: position 7 gives 0x80.
    // GIE and GIEH are two names for the same bit, and both must be found.
    for (const Bit &b : bits) {
      SCOPED_TRACE(std::string(name) + " " + b.field);
      sfr_field *f = sfr_findField(chip_findSFR(ci, b.reg), b.field);
      ASSERT_NE(nullptr, f);
      EXPECT_EQ(b.position, f->fld_position);
      EXPECT_EQ(1u << b.position, f->fld_mask);
    }
  }
}

// A lookup ignores letter case and follows aliases to the primary record, so TRISA returns the
// record named DDRA. A joined register has the address of its low byte and the summed width of its
// parts: TBLPTR starts at 0xFF6, where TBLPTRL lies, and is 24 bits wide.
TEST_F(Kor18Devices, RegisterNamesAliasesAndJoinedRegisters) {
  chip_info *ci = load("18F3K64");
  ASSERT_NE(nullptr, ci);
  struct Case {
    const char *name;
    const char *primary;  // the register the name finds
    uint32_t address, width;
    const char *parent;  // nullptr: none
    // The parts are listed from the low byte upwards, and the comparison checks that order as well
    // as the names.
    std::vector<std::string> kids;
  } cases[] = {
      {"TMR1", "TMR1", 0xFCE, 16, nullptr, {"TMR1L", "TMR1H"}},
      {"tmr1h", "TMR1H", 0xFCF, 8, "TMR1", {}},
      {"TBLPTR", "TBLPTR", 0xFF6, 24, nullptr, {"TBLPTRL", "TBLPTRH", "TBLPTRU"}},
      {"TOS", "TOS", 0xFFD, 24, nullptr, {"TOSL", "TOSH", "TOSU"}},
      {"PROD", "PROD", 0xFF3, 16, nullptr, {"PRODL", "PRODH"}},
      {"PC", "PC", 0xFF9, 8, nullptr, {}},
      {"pcl", "PC", 0xFF9, 8, nullptr, {}},
      {"TRISA", "DDRA", 0xF92, 8, nullptr, {}},
      {"BAUDCTL", "BAUD1CON", 0xFB8, 8, nullptr, {}},
      {"RCSTA1", "RC1STA", 0xFAB, 8, nullptr, {}},
      {"ANSELA", "ANSELA", 0xF38, 8, nullptr, {}},
      {"CCPR5", "CCPR5", 0xF55, 16, nullptr, {"CCPR5L", "CCPR5H"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sfr *r = chip_findSFR(ci, c.name);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ(c.primary, r->sfr_name);
    EXPECT_EQ(c.address, r->sfr_address);
    EXPECT_EQ(c.width, r->sfr_width);
    // The substitute text lets a missing parent fail as a readable mismatch instead of a null
    // dereference.
    if (c.parent)
      EXPECT_STREQ(c.parent, r->sfr_parent ? r->sfr_parent->sfr_name : "(none)");
    else
      EXPECT_EQ(nullptr, r->sfr_parent);
    std::vector<std::string> kids;
    for (uint32_t i = 0; i < vec_size(r->sfr_kids); ++i)
      kids.push_back(static_cast<sfr *>(vec_elementAt(r->sfr_kids, i))->sfr_name);
    EXPECT_EQ(c.kids, kids);
  }
  // The joined register and its low byte share address 0xFCE; the lookup by address must return
  // the joined one, and the very same record that the name finds.
  EXPECT_EQ(chip_findSFR(ci, "TMR1"), chip_findSFRAt(ci, 0xFCE));
  EXPECT_EQ(nullptr, chip_findSFRAt(ci, 0xF83));  // unimplemented
  EXPECT_EQ(nullptr, chip_findSFR(ci, "PORTD"));  // not on this device
  // The same name is found on another device, which shows that the register tables belong to their
  // device.
  EXPECT_NE(nullptr, chip_findSFR(load("18F2A64"), "PORTD"));
}

TEST_F(Kor18Devices, VectoredInterrupts) {
  chip_info *ci = load("18F4X128");
  ASSERT_NE(nullptr, ci);
  // This is the highest interrupt number, not a count: five sources numbered from 0 give 4, and 5
  // is the first number without a source.
  EXPECT_EQ(4u, chip_maxIRQ(ci));
  struct Source {
    uint32_t irq;
    const char *name, *desc;
  } sources[] = {
      {0, "INT0", "External interrupt 0"},  {1, "TMR0", "Timer 0 overflow"},
      {2, "TMR1", "Timer 1 overflow"},      {3, "RC1", "Serial port 1 receive"},
      {4, "TX1", "Serial port 1 transmit"},
  };
  for (const Source &s : sources) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(chip_hasIRQ(ci, s.irq));
    EXPECT_STREQ(s.name, chip_irqName(ci, s.irq));
    EXPECT_STREQ(s.desc, chip_irqSource(ci, s.irq)->is_desc);
  }
  EXPECT_FALSE(chip_hasIRQ(ci, 5));
  EXPECT_EQ(8u, chip_ivtBase(ci));
  EXPECT_EQ(8u, chip_intVector(ci));

  // The vector-table values name registers of the device.
  ASSERT_NE(nullptr, ci->c_ivtbase);
  // The expected addresses come from the register table instead of literals, so the vector-table
  // data and the register lines of the information file have to agree with each other.
  EXPECT_EQ(chip_findSFR(ci, "IVTBASEL")->sfr_address, ci->c_ivtbase->ivt_lowAddr);
  EXPECT_EQ(chip_findSFR(ci, "IVTBASEH")->sfr_address, ci->c_ivtbase->ivt_highAddr);
  EXPECT_EQ(chip_findSFR(ci, "IVTBASEU")->sfr_address, ci->c_ivtbase->ivt_upperAddr);
  ASSERT_NE(nullptr, ci->c_intstat);
  sfr *stat = chip_findSFR(ci, "INTCON1");
  ASSERT_NE(nullptr, stat);
  EXPECT_EQ(stat->sfr_address, ci->c_intstat->ist_address);
  // The two status bits are stored high one first: ist_first belongs to STAT1 and ist_second to
  // STAT0.
  EXPECT_EQ(sfr_findField(stat, "STAT1")->fld_position, ci->c_intstat->ist_first);
  EXPECT_EQ(sfr_findField(stat, "STAT0")->fld_position, ci->c_intstat->ist_second);
  ASSERT_NE(nullptr, ci->c_ivtenable);
  EXPECT_STREQ("MVECEN", ci->c_ivtenable->ive_name);
  EXPECT_EQ(1u, ci->c_ivtenable->ive_value);

  // The classic devices have the fixed vector and no source table.
  chip_info *classic = load("18F2A64");
  ASSERT_NE(nullptr, classic);
  EXPECT_FALSE(chip_supportsIVT(classic));
  EXPECT_EQ(8u, chip_intVector(classic));
  // Without a source table the answer is all ones, since 0 would be a valid highest number for a
  // device with a single source.
  EXPECT_EQ(0xFFFFFFFFu, chip_maxIRQ(classic));
  // The call takes no device, so its answer depends on the family in use: the same argument gives
  // 3 in the tests of the KOR devices.
  EXPECT_EQ(2u, chip_ivtKind(0));
}

}  // namespace
