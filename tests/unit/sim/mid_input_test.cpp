// What the baseline and mid-range simulator reads: HEX images (word N at
// bytes 2N and 2N+1; the ID, configuration and EEPROM areas), the
// installation's chip information, which the device models must match, and
// the machine interface that zvsim drives.
#include "midencode.h"

#include "sim_file.h"

using namespace menc;

namespace {

class MidInput : public MidFixture {
 protected:
  std::map<std::string, SimChipSection> sections() {
    std::map<std::string, SimChipSection> s;
    std::string error;
    EXPECT_TRUE(sim_readChipInfo(ZV_SIM_MIDCHIPINFO, s, error)) << error;
    return s;
  }
};

TEST_F(MidInput, HexWordsAtTwiceTheirAddress) {
  device("16F2A08");
  std::string error;
  // Words 0x0000 = 0x3005 (movlw 5), 0x0001 = 0x0063 (sleep); the
  // configuration word 0x2007 at byte 0x400E; an EEPROM byte at 0x2100.
  ASSERT_TRUE(mid_loadHexText(sim,
                              ":040000000530630064\n"
                              ":02400E00723FFF\n"
                              ":02420000AA0012\n"
                              ":00000001FF\n",
                              error))
      << error;
  EXPECT_EQ(sim.m_prog[0], 0x3005);
  EXPECT_EQ(sim.m_prog[1], 0x0063);
  EXPECT_EQ(sim.m_prog[2], 0x3FFF) << "erased";
  EXPECT_EQ(sim.m_otherMem[0x400E], 0x72);
  EXPECT_EQ(sim.m_otherMem[0x4200], 0xAA);
  mid_reset(sim);
  EXPECT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_w, 5);

  // 16F1E20: CONFIG1 at 0x8007 and the EEPROM at 0xF000, past 64K bytes.
  device("16F1E20");
  ASSERT_TRUE(mid_loadHexText(sim,
                              ":020000040001F9\n"
                              ":02000E00E43FCD\n"
                              ":02E00000AB0073\n"
                              ":00000001FF\n",
                              error))
      << error;
  EXPECT_EQ(sim.m_otherMem[0x1000E], 0xE4);
  EXPECT_EQ(sim.m_otherMem[0x1000F], 0x3F);
  EXPECT_EQ(sim.m_otherMem[0x1E000], 0xAB);

  // A byte beyond the device's memories.
  device("16F84A");
  EXPECT_FALSE(mid_loadHexText(sim, ":02080000AA004C\n:00000001FF\n", error));
  EXPECT_EQ(error, "line 1: address 0x000800 (word 0x0400) outside the memory of the 16F84A");
  EXPECT_FALSE(mid_loadHexText(sim, ":0200000005307A\n:00000001FF\n", error));
  EXPECT_EQ(error, "line 1: checksum error");
}

// A HEX image that programs the baseline's last word replaces the factory
// calibration load; the configuration word sits at 0xFFF.
TEST_F(MidInput, BaselineLastWordAndConfiguration) {
  device("10F1B02");
  std::string error;
  ASSERT_TRUE(mid_loadHexText(sim,
                              ":0201FE00110CE2\n"
                              ":021FFE00EB0FE7\n"
                              ":00000001FF\n",
                              error))
      << error;
  EXPECT_EQ(sim.m_prog[0xFF], 0xC11);
  EXPECT_EQ(sim.m_otherMem[0x1FFE], 0xEB);
}

TEST_F(MidInput, ChipInformationOfEveryDevice) {
  std::map<std::string, SimChipSection> all = sections();
  for (const char *chip : {"16F84A", "16F2A08", "16F1E20", "12F1B10", "10F1B02"}) {
    SCOPED_TRACE(chip);
    ASSERT_TRUE(all.count(chip));
    const MidDevice *dev = mid_findDevice(chip);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(mid_checkChipInfo(*dev, all[chip]), "");
    // Every address the model implements stays implemented: the model and
    // the register list agree.
    device(chip);
    std::vector<uint16_t> before = sim.m_home;
    mid_useChipInfo(sim, all[chip]);
    EXPECT_EQ(sim.m_home, before);
  }
  EXPECT_EQ(all.size(), 5u) << "a device of korc.ini without a model";
}

TEST_F(MidInput, ChipInformationDifferences) {
  std::map<std::string, SimChipSection> all = sections();
  const MidDevice &dev = *mid_findDevice("16F2A08");
  SimChipSection s = all["16F2A08"];
  s.cs_keys["STACKDEPTH"] = "10";
  EXPECT_EQ(mid_checkChipInfo(dev, s),
            "STACKDEPTH is 0x10 in the chip information, 0x8 in the simulator");
  s = all["16F2A08"];
  s.cs_keys["ARCH"] = "KOR14E";
  EXPECT_EQ(mid_checkChipInfo(dev, s),
            "ARCH is KOR14E in the chip information, KOR14 in the simulator");
  s = all["16F2A08"];
  s.cs_sfrs["STATUS"] = 0x83;
  EXPECT_EQ(mid_checkChipInfo(dev, s),
            "STATUS is 0x83 in the chip information, 0x3 in the simulator");
  s = all["16F2A08"];
  s.cs_keys["RAMBANK"] = "20-7F,A0-FF,110-17F,190-1FF,8F-8F";
  EXPECT_EQ(mid_checkChipInfo(dev, s), "RAMBANK names 0x8F, which is no RAM in the simulator");
  s = all["16F2A08"];
  s.cs_sfrBytes.insert(0x105);
  EXPECT_EQ(mid_checkChipInfo(dev, s),
            "a register at 0x105 lies on an address the simulator leaves unimplemented");

  // A register the file does not list is unimplemented once the file is
  // used, in every bank that mirrors it; the core registers stay.
  s = all["16F2A08"];
  s.cs_sfrBytes.erase(0x06);  // PORTB, also at 0x106
  s.cs_sfrBytes.erase(0x03);  // STATUS, a core register
  device("16F2A08");
  mid_useChipInfo(sim, s);
  load({w14::bsf(MR_STATUS, 6), w14::clrf(0x06)});
  EXPECT_EQ(run(), SimStop::BadWrite);
  EXPECT_EQ(sim.m_stopAddr, 0x106u);
  EXPECT_EQ(mid_regAddress(sim, "eecon1"), 0x18Cu);
}

TEST_F(MidInput, Machines) {
  std::unique_ptr<SimMachine> m = sim_makeMachine("16f1e20");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->chipName(), "16F1E20");
  EXPECT_EQ(m->dataSize(), 0x10000u);
  EXPECT_EQ(sim_makeMachine("12F1B10")->dataSize(), 0x40u);
  EXPECT_EQ(sim_makeMachine("16F9"), nullptr);
  EXPECT_NE(sim_machineChipNames().find("16F84A 16F2A08 16F1E20 12F1B10 10F1B02"),
            std::string::npos);
  EXPECT_EQ(m->regAddress("STATUS"), 0x03u);
  EXPECT_EQ(m->regAddress("tosl"), 0xFEEu);
  EXPECT_EQ(m->regAddress("PORTA"), 0x0Cu);
  EXPECT_EQ(m->regAddress("ADCON0"), std::nullopt) << "only with the chip information";
}

}  // namespace
