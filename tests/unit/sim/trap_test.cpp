// The faults of a program that the hardware would not run as written: an
// access of an unimplemented data address (directly, banked or through an
// FSR, in sim_step and on sim_run's fast path), a return-stack overflow or
// underflow, and a move to PCL or the top of the stack.  The faulting
// instruction does not complete: the PC stays on it, its cycles are not
// counted, and the stop names the address.  Also the RAM fill at reset and
// the unimplemented addresses the installation's chip information gives.
#include "encode.h"

#include <set>

using namespace enc;

namespace {

// The device's section of the installation's chip information.
SimChipSection chipSection(const char *chip) {
  std::map<std::string, SimChipSection> sections;
  std::string error;
  EXPECT_TRUE(sim_readChipInfo(ZV_SIM_CHIPINFO, sections, error)) << error;
  return sections[chip];
}

// How a case sets the device up: the model alone, with the unimplemented
// SFR addresses of the chip information, or with the extended set on.
enum class Mode { Plain, ChipInfo, Extended };

class Traps : public SimFixture {
 protected:
  // Loads the words and a sleep after them, and resets.
  void startIn(Mode mode, const char *chip, const std::vector<uint16_t> &words) {
    device(chip);
    if (mode == Mode::ChipInfo) sim_useChipInfo(sim, chipSection(chip));
    sim.s_xinstSet = mode == Mode::Extended;
    load(Code() << words << SLEEP);
  }
};

struct TrapCase {
  const char *name;
  const char *chip;
  Mode mode;
  std::vector<uint16_t> words;
  uint32_t pc;  // of the faulting instruction
  SimStop stop;
  uint32_t addr;  // the address the stop names
  const char *text;
};

void checkTrap(const Sim &sim, const TrapCase &c, SimStop got) {
  EXPECT_EQ(got, c.stop);
  EXPECT_EQ(sim.s_stopPc, c.pc);
  EXPECT_EQ(sim.s_pc, c.pc) << "the faulting instruction has not run";
  EXPECT_EQ(sim.s_stopAddr, c.addr);
  EXPECT_EQ(sim_stopText(sim), c.text);
  EXPECT_FALSE(sim_stoppedNormally(got));
}

TEST_F(Traps, UnimplementedDataAddresses) {
  const TrapCase cases[] = {
      {"banked read beyond RAM",
       "18F1A32",
       Mode::Plain,
       {lit(MOVLB, 7), fda(MOVF, 0x00, W, BANKED)},
       2,
       SimStop::BadRead,
       0x700,
       "read of unimplemented data address 0x700 at 0x000002"},
      {"banked write beyond RAM",
       "18F1A32",
       Mode::Plain,
       {lit(MOVLB, 6), fa(MOVWF, 0x00, BANKED)},
       2,
       SimStop::BadWrite,
       0x600,
       "write to unimplemented data address 0x600 at 0x000002"},
      {"bit set is a read first",
       "18F1A32",
       Mode::Plain,
       {lit(MOVLB, 0xF), fba(BSF, 0x7F, 3, BANKED)},
       2,
       SimStop::BadRead,
       0xF7F,
       "read of unimplemented data address 0xF7F at 0x000002"},
      {"the last RAM byte and the next through POSTINC0",
       "18F1A32",
       Mode::Plain,
       {lfsr(0, 0x5FF)[0], lfsr(0, 0x5FF)[1], fa(CPFSEQ, 0xEE), fda(MOVF, 0xEE, W)},
       6,
       SimStop::BadRead,
       0x600,
       "read of unimplemented data address 0x600 at 0x000006"},
      {"through PLUSW1 with a negative W",
       "18F1A32",
       Mode::Plain,
       {lfsr(1, 0xF81)[0], lfsr(1, 0xF81)[1], lit(MOVLW, 0xF0), fa(CLRF, 0xE3)},
       6,
       SimStop::BadWrite,
       0xF71,
       "write to unimplemented data address 0xF71 at 0x000006"},
      {"movff source",
       "18F1A32",
       Mode::Plain,
       {movff(0x700, 0x020)[0], movff(0x700, 0x020)[1]},
       0,
       SimStop::BadRead,
       0x700,
       "read of unimplemented data address 0x700 at 0x000000"},
      {"movff destination through INDF2",
       "18F1A32",
       Mode::Plain,
       {lfsr(2, 0xA00)[0], lfsr(2, 0xA00)[1], movff(0x020, 0xFDF)[0], movff(0x020, 0xFDF)[1]},
       4,
       SimStop::BadWrite,
       0xA00,
       "write to unimplemented data address 0xA00 at 0x000004"},
      {"a gap of the SFR area in the access bank",
       "18F2A64",
       Mode::ChipInfo,
       {fa(MOVWF, 0x85)},
       0,
       SimStop::BadWrite,
       0xF85,
       "write to unimplemented data address 0xF85 at 0x000000"},
      {"an SFR gap read through FSR0",
       "18F2A64",
       Mode::ChipInfo,
       {lfsr(0, 0xFD4)[0], lfsr(0, 0xFD4)[1], fda(MOVF, 0xEF, W)},
       4,
       SimStop::BadRead,
       0xFD4,
       "read of unimplemented data address 0xFD4 at 0x000004"},
      {"a gap below the access SFRs, banked",
       "18F3K64",
       Mode::ChipInfo,
       {lit(MOVLB, 0xF), fda(INCF, 0x3B, F, BANKED)},
       2,
       SimStop::BadRead,
       0xF3B,
       "read of unimplemented data address 0xF3B at 0x000002"},
      {"extended data memory",
       "18F4X128",
       Mode::ChipInfo,
       {movffl(0x020, 0x2000)[0], movffl(0x020, 0x2000)[1], movffl(0x020, 0x2000)[2]},
       0,
       SimStop::BadWrite,
       0x2000,
       "write to unimplemented data address 0x2000 at 0x000000"},
  };
  for (const TrapCase &c : cases) {
    SCOPED_TRACE(c.name);
    startIn(c.mode, c.chip, c.words);
    auto prime = [&]() {
      poke("WREG", 0xC3);
      poke("STATUS", 0x00);
    };
    // sim_step alone, and sim_run with its fast path, stop alike.
    prime();
    SimStop stepped = SimStop::None;
    while (stepped == SimStop::None) stepped = sim_step(sim);
    checkTrap(sim, c, stepped);
    const uint64_t cycles = sim.s_cycles;
    sim_reset(sim);
    prime();
    checkTrap(sim, c, run());
    EXPECT_EQ(sim.s_cycles, cycles);
    if (c.stop == SimStop::BadRead) {
      EXPECT_EQ(w(), 0xC3) << "the faulting read stores no result";
      EXPECT_EQ(status(), 0x00);
    }
  }
}

TEST_F(Traps, AnSfrGapIsPlainMemoryWithoutTheChipInformation) {
  start("18F2A64", Code() << fa(MOVWF, 0x85) << SLEEP);
  poke("WREG", 0x31);
  EXPECT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0xF85), 0x31);
}

TEST_F(Traps, TheFastPathLeavesForAnUnimplementedAddress) {
  // A loop that clears bytes upwards through POSTINC0 from 0x5F0 runs off
  // the end of the 18F1A32's RAM at 0x600; a loop of banked clears with an
  // incrementing BSR does the same.  The loops' own instructions run on
  // the fast path.
  start("18F1A32", Code() << lfsr(0, 0x5F0) << fa(CLRF, 0xEE) << bra(-2));
  EXPECT_EQ(run(), SimStop::BadWrite);
  EXPECT_EQ(sim.s_stopAddr, 0x600u);
  EXPECT_EQ(sim.s_stopPc, 4u);
  EXPECT_EQ(sim.s_cycles, 2 + 16 * 3u);
  EXPECT_EQ(fsr(0), 0x601u) << "POSTINC0 has moved on before the write faulted";
  start("18F1A32", Code() << lit(MOVLB, 3) << fa(CLRF, 0x10, BANKED) << fda(INCF, 0xE0) << bra(-3));
  EXPECT_EQ(run(), SimStop::BadWrite);
  EXPECT_EQ(sim.s_stopAddr, 0x610u);
}

TEST_F(Traps, OutsideAccessesOfAnUnimplementedAddressDoNotStop) {
  start("18F1A32", Code() << SLEEP);
  poke(0x700, 0x77);
  EXPECT_EQ(peek(0x700), 0);
  EXPECT_EQ(run(), SimStop::Sleep);
}

TEST_F(Traps, ReturnStack) {
  // 31 levels are there; the 32nd push faults, whatever pushes.  Each case
  // runs after `levels` nested rcalls, one word each.
  struct Case {
    const char *name;
    Mode mode;
    unsigned levels;
    std::vector<uint16_t> words;
    uint32_t pc;  // of the faulting instruction
    SimStop stop;
    uint32_t addr;
    const char *text;
  } cases[] = {
      {"call", Mode::Plain, 31, call(0x200), 0x3E, SimStop::StackOverflow, 0x42,
       "return stack overflow (31 levels in use) pushing 0x000042 at 0x00003E"},
      {"rcall", Mode::Plain, 31, {rcall(5)}, 0x3E, SimStop::StackOverflow, 0x40, nullptr},
      {"push", Mode::Plain, 31, {PUSH}, 0x3E, SimStop::StackOverflow, 0x40, nullptr},
      {"callw", Mode::Extended, 31, {CALLW}, 0x3E, SimStop::StackOverflow, 0x40, nullptr},
      {"31 levels are fine", Mode::Plain, 30, {rcall(0)}, 0x3E, SimStop::Sleep, 0, nullptr},
      {"pop",
       Mode::Plain,
       0,
       {POP},
       0,
       SimStop::StackUnderflow,
       0,
       "return stack underflow: pop with the stack empty at 0x000000"},
      {"retfie",
       Mode::Plain,
       0,
       {retfie(true)},
       0,
       SimStop::StackUnderflow,
       0,
       "return stack underflow: retfie with the stack empty at 0x000000"},
      {"a pop below the last level",
       Mode::Plain,
       1,
       {POP, POP},
       4,
       SimStop::StackUnderflow,
       0,
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> words(c.levels, rcall(0));
    words.insert(words.end(), c.words.begin(), c.words.end());
    startIn(c.mode, "18F2A64", words);
    EXPECT_EQ(run(), c.stop);
    EXPECT_EQ(sim.s_stopPc, c.pc);
    if (c.stop == SimStop::Sleep) continue;
    EXPECT_EQ(sim.s_pc, c.pc);
    EXPECT_EQ(sim.s_stopAddr, c.addr);
    if (c.text) {
      EXPECT_EQ(sim_stopText(sim), c.text);
    }
    EXPECT_EQ(peek("STKPTR") & 0xC0, c.stop == SimStop::StackOverflow ? 0x80 : 0x40);
  }
}

TEST_F(Traps, AnInterruptOntoAFullStack) {
  Code c;
  for (unsigned i = 0; i < 31; i++) c << rcall(0);
  c << bra(-1);
  start("18F2A64", c);
  poke("INTCON", 0x90);  // GIE, INT0IE
  sim_raiseAt(sim, 100, reg("INTCON"), 1);
  EXPECT_EQ(run(), SimStop::StackOverflow);
  EXPECT_EQ(sim.s_stopPc, 0x3Eu);
  EXPECT_EQ(sim.s_stopAddr, 0x3Eu) << "the interrupt pushes the address it would return to";
}

TEST_F(Traps, AReturnFromTheTopStaysTheNormalEnd) {
  // main entered with a goto returns with the stack empty
  start("18F2A64", Code() << ret());
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  EXPECT_EQ(peek("STKPTR"), 0);
}

TEST_F(Traps, MovesToThePcOrTheTopOfTheStack) {
  struct Case {
    const char *name;
    const char *chip;
    Mode mode;
    std::vector<uint16_t> words;
    uint32_t pc;
    SimStop stop;
    uint32_t addr;
    const char *text;
  } cases[] = {
      {"movff to PCL", "18F2A64", Mode::Plain, movff(0x020, 0xFF9), 0, SimStop::MoveToPc, 0xFF9,
       "movff to PCL (0xFF9), which a move cannot write, at 0x000000"},
      {"movff to TOSL", "18F2A64", Mode::Plain, movff(0x020, 0xFFD), 0, SimStop::MoveToPc, 0xFFD,
       "movff to TOSL (0xFFD), which a move cannot write, at 0x000000"},
      {"movff to TOSH", "18F2A64", Mode::Plain, movff(0x020, 0xFFE), 0, SimStop::MoveToPc, 0xFFE,
       nullptr},
      {"movff to TOSU", "18F2A64", Mode::Plain, movff(0x020, 0xFFF), 0, SimStop::MoveToPc, 0xFFF,
       nullptr},
      {"movff to TOSL through POSTDEC1",
       "18F2A64",
       Mode::Plain,
       {lfsr(1, 0xFFD)[0], lfsr(1, 0xFFD)[1], movff(0x020, 0xFE5)[0], movff(0x020, 0xFE5)[1]},
       4,
       SimStop::MoveToPc,
       0xFFD,
       nullptr},
      {"movffl to TOSU", "18F4X128", Mode::Plain, movffl(0x020, 0x3FFF), 0, SimStop::MoveToPc,
       0x3FFF, "movffl to TOSU (0x3FFF), which a move cannot write, at 0x000000"},
      {"movsf to PCL", "18F2A64", Mode::Extended, movsf(1, 0xFF9), 0, SimStop::MoveToPc, 0xFF9,
       "movsf to PCL (0xFF9), which a move cannot write, at 0x000000"},
      // Moves that may: PCLATH, STKPTR, and PCL and TOS as the source.
      {"movff to PCLATH", "18F2A64", Mode::Plain, movff(0x020, 0xFFA), 4, SimStop::Sleep, 0,
       nullptr},
      {"movff to STKPTR", "18F2A64", Mode::Plain, movff(0x020, 0xFFC), 4, SimStop::Sleep, 0,
       nullptr},
      {"movff from TOSL", "18F2A64", Mode::Plain, movff(0xFFD, 0x021), 4, SimStop::Sleep, 0,
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    startIn(c.mode, c.chip, c.words);
    poke(0x020, 0);
    const uint8_t before = peek(c.addr);
    EXPECT_EQ(run(), c.stop);
    EXPECT_EQ(sim.s_stopPc, c.pc);
    if (c.stop == SimStop::Sleep) continue;
    EXPECT_EQ(sim.s_stopAddr, c.addr);
    EXPECT_EQ(peek(c.addr), before) << "nothing written";
    if (c.text) {
      EXPECT_EQ(sim_stopText(sim), c.text);
    }
  }
}

TEST_F(Traps, RamFillAtReset) {
  device("18F2A64");
  EXPECT_EQ(sim.s_ramFill, 0x5A) << "the default";
  for (uint8_t fill : {uint8_t(0x00), uint8_t(0xA5)}) {
    sim.s_ramFill = fill;
    sim_reset(sim);
    EXPECT_EQ(peek(0x000u), fill);
    EXPECT_EQ(peek(0xF7F), fill) << "the last RAM byte";
    EXPECT_EQ(peek("PRODL"), 0) << "SFRs keep their reset values";
    EXPECT_EQ(peek("INTCON2"), 0xF5);
  }
}

// The unimplemented addresses that the installation's chip information
// gives, as the device documentation lists them.
TEST_F(Traps, UnimplementedAddressesOfTheChipInformation) {
  struct Case {
    const char *chip;
    std::vector<SimRange> gaps;
  } cases[] = {
      {"18F1A32",
       {{0x600, 0xF7F},
        {0xF85, 0xF88},
        {0xF8E, 0xF91},
        {0xF97, 0xF9C},
        {0xFA3, 0xFA5},
        {0xFAA, 0xFAA},
        {0xFB0, 0xFB0},
        {0xFB4, 0xFB9},
        {0xFC0, 0xFC0},
        {0xFD4, 0xFD4}}},
      {"18F2A64",
       {{0xF85, 0xF88},
        {0xF8E, 0xF91},
        {0xF97, 0xF9A},
        {0xF9C, 0xF9C},
        {0xFA3, 0xFA5},
        {0xFB9, 0xFB9},
        {0xFD4, 0xFD4}}},
      {"18F3K64",
       {{0xF3B, 0xF3C},
        {0xF83, 0xF83},
        {0xF85, 0xF88},
        {0xF8C, 0xF91},
        {0xF95, 0xF95},
        {0xF97, 0xF9A},
        {0xFB5, 0xFB5},
        {0xFD4, 0xFD4}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chip);
    device(c.chip);
    sim_useChipInfo(sim, chipSection(c.chip));
    std::set<uint32_t> expected;
    for (const SimRange &r : c.gaps)
      for (uint32_t a = r.rn_lo; a <= r.rn_hi; a++) expected.insert(a);
    std::set<uint32_t> marked;
    for (uint32_t a = 0; a < sim.s_dev->d_dataSize; a++)
      if (sim.s_dataAttr[a] & DA_Unimplemented) marked.insert(a);
    EXPECT_EQ(marked, expected);
  }
}

TEST_F(Traps, ChipInformationRegistersOccupyTheirWidth) {
  // A 16-bit register covers two bytes; a section without registers
  // leaves the SFR area implemented.
  std::map<std::string, SimChipSection> sections;
  sim_parseChipInfo("[18F2A64]\nSFR=TMR1,FCE,16\nSFR=T1CON,FCD,8\n[18F1A32]\nRAMSIZE=600\n",
                    sections);
  device("18F2A64");
  sim_useChipInfo(sim, sections["18F2A64"]);
  for (uint32_t a : {0xFCDu, 0xFCEu, 0xFCFu, 0xFE8u})
    EXPECT_FALSE(sim.s_dataAttr[a] & DA_Unimplemented) << a;
  for (uint32_t a : {0xF80u, 0xFCCu, 0xFD1u})
    EXPECT_TRUE(sim.s_dataAttr[a] & DA_Unimplemented) << a;
  device("18F1A32");
  sim_useChipInfo(sim, sections["18F1A32"]);
  EXPECT_FALSE(sim.s_dataAttr[0xF85] & DA_Unimplemented);
  EXPECT_TRUE(sim.s_dataAttr[0x600] & DA_Unimplemented);
}

}  // namespace
