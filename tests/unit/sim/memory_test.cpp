// Data memory: banked and access-bank addressing with BSR, the indirect
// registers of the three FSRs, movff/movffl, lfsr, and the indexed
// literal-offset addressing and instructions of the extended set.
#include "encode.h"

using namespace enc;

namespace {

class Memory : public SimFixture {};

TEST_F(Memory, BankedAndAccessAddressing) {
  // For a banked operand the address is BSR * 0x100 + f, so BSR 2 and 0x10 reach 0x210. An access
  // operand below the chip's split stays in bank 0; from the split up it goes to the same offset
  // in the SFR bank, so 0x80 reaches 0xF80.
  struct Case {
    const char *name;
    const char *chip;
    uint8_t bsr;
    uint16_t word;  // movwf
    uint32_t reached;
  } cases[] = {
      {"banked through BSR", "18F2A64", 2, fa(MOVWF, 0x10, BANKED), 0x210},
      {"access RAM ignores BSR", "18F2A64", 2, fa(MOVWF, 0x10), 0x010},
      {"last access RAM byte", "18F2A64", 2, fa(MOVWF, 0x7F), 0x07F},
      {"access SFR half", "18F2A64", 2, fa(MOVWF, 0x80), 0xF80},
      {"bank 15 reaches the SFRs", "18F2A64", 15, fa(MOVWF, 0x80, BANKED), 0xF80},
      {"bank 0 above the access RAM", "18F2A64", 0, fa(MOVWF, 0x90, BANKED), 0x090},
      {"split at 0x60", "18F3K64", 1, fa(MOVWF, 0x60), 0xF60},
      {"below the split", "18F3K64", 1, fa(MOVWF, 0x5F), 0x05F},
      {"bank 15 SFRs outside the access bank", "18F3K64", 15, fa(MOVWF, 0x40, BANKED), 0xF40},
      {"six bank bits", "18F4X128", 0x1F, fa(MOVWF, 0x10, BANKED), 0x1F10},
      {"SFR bank 0x3F", "18F4X128", 0x3F, fa(MOVWF, 0x5D, BANKED), 0x3F5D},
      {"access SFRs in bank 0x3F", "18F4X128", 0x1F, fa(MOVWF, 0x80), 0x3F80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.chip, Code() << c.word);
    poke("BSR", c.bsr);
    poke("WREG", 0xC3);
    // Cleared beforehand, so that 0xC3 can only come from the movwf.
    poke(c.reached, 0);
    steps(1);
    EXPECT_EQ(peek(c.reached), 0xC3);
  }
}

TEST_F(Memory, MovlbWidth) {
  start("18F4X128", Code() << lit(MOVLB, 0x25));
  steps(1);
  EXPECT_EQ(peek("BSR"), 0x25);
  // Four bank bits: 0x0110 is no instruction at all.
  start("18F2A64", Code() << lit(MOVLB, 0x0F) << lit(MOVLB, 0x10));
  steps(1);
  EXPECT_EQ(peek("BSR"), 0x0F);
  EXPECT_EQ(sim_step(sim), SimStop::BadInstruction);
}

TEST_F(Memory, IndirectRegisters) {
  // One row for each way of access; the test adds the FSR number to the name.
  struct Kind {
    const char *name;
    uint8_t offset;  // below INDFn
    int reached;     // relative to the FSR
    int fsrAfter;
  } kinds[] = {
      {"INDF", 0, 0, 0},   {"POSTINC", 1, 0, 1}, {"POSTDEC", 2, 0, -1},
      {"PREINC", 3, 1, 1}, {"PLUSW", 4, -2, 0},
  };
  // Access-bank offsets of INDF0, INDF1 and INDF2. The other four registers of each FSR lie just
  // below, so POSTINC0 is 0xEF - 1 = 0xEE.
  const uint8_t indf[3] = {0xEF, 0xE7, 0xDF};
  for (unsigned n = 0; n < 3; n++) {
    for (const Kind &k : kinds) {
      SCOPED_TRACE(std::string(k.name) + std::to_string(n));
      start("18F2A64", Code() << lfsr(n, 0x120) << fda(MOVF, uint8_t(indf[n] - k.offset), W));
      // Each byte holds the low byte of its own address, so the value read into W tells which
      // address was reached: PREINC must give 0x21, from 0x121.
      for (uint32_t a = 0x110; a < 0x130; a++) poke(a, uint8_t(a));
      poke("WREG", 0xFE);  // -2 for PLUSW
      steps(2);
      EXPECT_EQ(w(), uint8_t(0x120 + k.reached));
      EXPECT_EQ(fsr(n), uint32_t(0x120 + k.fsrAfter));
    }
  }
}

TEST_F(Memory, ReadModifyWriteMovesTheFsrOnce) {
  // Both instructions work on POSTINC0. incf reads and writes 0x300 and then moves the FSR to
  // 0x301, where bsf turns 0x10 into 0x11. A step for the read and another for the write would put
  // the result in the wrong byte.
  start("18F2A64", Code() << lfsr(0, 0x300) << fda(INCF, 0xEE) << fba(BSF, 0xEE, 0));
  poke(0x300, 0x41);
  poke(0x301, 0x10);
  steps(3);
  EXPECT_EQ(peek(0x300), 0x42);
  EXPECT_EQ(peek(0x301), 0x11);
  EXPECT_EQ(fsr(0), 0x302u);
}

TEST_F(Memory, PluswWrites) {
  start("18F2A64", Code() << lfsr(1, 0x200) << lit(MOVLW, 0x85) << fa(MOVWF, 0xE3));
  steps(3);
  // 0x85 is -0x7B, so PLUSW1 reaches 0x185 and FSR1 stays where it was.
  EXPECT_EQ(peek(0x200 - 0x7B), 0x85) << "W is a signed offset";
  EXPECT_EQ(fsr(1), 0x200u);
}

TEST_F(Memory, FsrWidthAndWrap) {
  start("18F2A64", Code() << lfsr(0, 0xFFF) << lit(MOVLW, 0x66) << fa(MOVWF, 0xEE));
  steps(3);
  // The FSR has 12 bits here, so the increment after 0xFFF wraps to 0.
  EXPECT_EQ(fsr(0), 0x000u);
  poke("FSR0H", 0xFF);
  // The unused upper bits read back as 0: four bits remain in the high byte here, six on the
  // 18F4X128.
  EXPECT_EQ(peek("FSR0H"), 0x0F);
  start("18F4X128", Code());
  poke("FSR2H", 0xFF);
  EXPECT_EQ(peek("FSR2H"), 0x3F);
}

TEST_F(Memory, IndirectThroughAnIndirectRegisterDoesNothing) {
  // FSR0 points at INDF0 itself: the read gives 0, the write is lost.
  start("18F2A64", Code() << lfsr(0, 0xFEF) << fda(MOVF, 0xEF, W) << fa(MOVWF, 0xEF));
  // A value other than 0, so that the 0 expected in W must come from the read.
  poke("WREG", 0x33);
  steps(2);
  EXPECT_EQ(w(), 0);
  steps(1);
  EXPECT_EQ(fsr(0), 0xFEFu);
}

TEST_F(Memory, MovffAcrossBanksAndThroughFsrs) {
  Code c;
  c << movff(0x123, 0x456) << lfsr(0, 0x500) << lfsr(1, 0x600) << movff(0xFEE, 0xFE6)
    << movff(0xFEE, 0xFE6) << movff(0x123, 0xFE8);
  start("18F2A64", c);
  poke(0x123, 0xAB);
  poke(0x500, 1);
  poke(0x501, 2);
  // A two-word movff counts as one step. The two moves from POSTINC0 (0xFEE) to POSTINC1 (0xFE6)
  // advance both FSRs by 1 each.
  steps(6);
  EXPECT_EQ(peek(0x456), 0xAB);
  EXPECT_EQ(peek(0x600), 1);
  EXPECT_EQ(peek(0x601), 2);
  EXPECT_EQ(fsr(0), 0x502u);
  EXPECT_EQ(fsr(1), 0x602u);
  EXPECT_EQ(w(), 0xAB) << "0xFE8 is WREG";
}

TEST_F(Memory, MovffOnExtendedDataMemoryStaysBelow0x1000) {
  start("18F4X128", Code() << movff(0x123, 0xFE8));
  poke(0x123, 0x5C);
  poke("WREG", 0);
  steps(1);
  EXPECT_EQ(peek(0xFE8), 0x5C);
  // WREG is at 0x3FE8 on this chip, so 0xFE8 is another location and W must keep its 0.
  EXPECT_EQ(w(), 0);
}

TEST_F(Memory, MovfflReachesAllOfDataMemory) {
  start("18F4X128", Code() << movffl(0x1234, 0x0056) << movffl(0x1FFF, 0x3FE8));
  poke(0x1234, 0x11);
  poke(0x1FFF, 0x22);
  steps(2);
  EXPECT_EQ(peek(0x0056), 0x11);
  EXPECT_EQ(w(), 0x22);
  EXPECT_EQ(sim.s_cycles, 6u);
  // Not an instruction without extended data memory.
  start("18F2A64", Code() << movffl(0x123, 0x456));
  EXPECT_EQ(sim_step(sim), SimStop::BadInstruction);
}

TEST_F(Memory, Lfsr) {
  start("18F2A64", Code() << lfsr(2, 0xABC));
  steps(1);
  EXPECT_EQ(fsr(2), 0xABCu);
  // On extended data memory the literal has 14 bits, 4 in the first word.
  const std::vector<uint16_t> wide = lfsr(2, 0x3A0, true);
  // The upper four bits of 0x3A0 are 0, so the whole literal fits in the ten bits of the second
  // word. 0x2ABC below splits into 0xA and 0x2BC.
  EXPECT_EQ(wide, (std::vector<uint16_t>{0xEE20, 0xF3A0}));
  start("18F4X128", Code() << wide << lfsr(1, 0x2ABC, true));
  steps(2);
  EXPECT_EQ(fsr(2), 0x3A0u);
  EXPECT_EQ(fsr(1), 0x2ABCu);
  // There is no FSR3.
  start("18F2A64", Code() << 0xEE30 << 0xF000);
  EXPECT_EQ(sim_step(sim), SimStop::BadInstruction);
}

// With the extended set on, access-bank operands below 0x60 are offsets
// from FSR2; from 0x60 up they are the access bank as before.
TEST_F(Memory, IndexedLiteralOffsetAddressing) {
  Code c;
  // addwf, bsf and the first movwf reach 0x205, 0x203 and 0x25F through FSR2. The last two
  // operands, 0x60 and the banked 0x05, must not use it. W keeps 0x10 throughout, as addwf stores
  // its sum in the file register.
  c << lfsr(2, 0x200) << fda(ADDWF, 0x05) << fba(BSF, 0x03, 1) << fa(MOVWF, 0x5F) << fa(MOVWF, 0x60)
    << fa(MOVWF, 0x05, BANKED);
  startExtended("18F2A64", c);
  poke("BSR", 1);
  poke("WREG", 0x10);
  poke(0x205, 0x01);
  poke(0x203, 0x00);
  steps(6);
  EXPECT_EQ(peek(0x205), 0x11);
  EXPECT_EQ(peek(0x203), 0x02);
  EXPECT_EQ(peek(0x25F), 0x10);
  EXPECT_EQ(peek(0x060), 0x10);
  EXPECT_EQ(peek(0x105), 0x10) << "banked operands are not indexed";
}

TEST_F(Memory, ExtendedInstructions) {
  Code c;
  // The two moves come before pushl because their offsets count from FSR2 = 0x280. pushl then
  // stores 0x42 at 0x280 and lowers FSR2 to 0x27F, and the last addfsr makes it 0x283.
  c << lfsr(2, 0x280) << movsf(2, 0x150) << movss(1, 3) << lit(PUSHL, 0x42) << addfsr(0, 0x10)
    << subfsr(1, 0x3F) << addfsr(2, 0x04);
  startExtended("18F2A64", c);
  poke(0x282, 0x9A);
  poke(0x281, 0x7B);
  steps(7);
  EXPECT_EQ(peek(0x150), 0x9A);
  EXPECT_EQ(peek(0x283), 0x7B);
  EXPECT_EQ(peek(0x280), 0x42);
  EXPECT_EQ(fsr(2), 0x27Fu + 4);
  EXPECT_EQ(fsr(0), 0x010u);
  // FSR1 starts at 0, so the subtraction wraps within 12 bits to 0xFC1.
  EXPECT_EQ(fsr(1), uint32_t((0 - 0x3F) & 0xFFF));
}

TEST_F(Memory, AddulnkAndSubulnkReturn) {
  // rcall(2) at 0x00 goes to addulnk at 0x06, and rcall(3) at 0x02 to subulnk at 0x0A. Each one
  // changes FSR2 and returns to the word after its call, so FSR2 goes from 0 to 5 and then to 2.
  startExtended("18F2A64", Code() << rcall(2) << rcall(3) << SLEEP << lit(ADDULNK, 0x05) << NOP
                                  << lit(SUBULNK, 0x03));
  steps(2);
  EXPECT_EQ(sim.s_pc, 0x02u);
  EXPECT_EQ(fsr(2), 0x005u);
  steps(2);
  EXPECT_EQ(sim.s_pc, 0x04u);
  EXPECT_EQ(fsr(2), 0x002u);
  EXPECT_EQ(sim.s_cycles, 8u);
}

TEST_F(Memory, MovsflOnExtendedDataMemory) {
  // The offset counts from FSR2, so the source is 0x1000 + 0x7F = 0x107F; the destination 0x3FE8
  // is WREG.
  startExtended("18F4X128", Code() << lfsr(2, 0x1000, true) << movsfl(0x7F, 0x3FE8));
  poke(0x107F, 0x4D);
  steps(2);
  EXPECT_EQ(w(), 0x4D);
}

TEST_F(Memory, ExtendedInstructionsNeedTheExtendedSet) {
  struct Case {
    const char *chip;
    std::vector<uint16_t> words;
    SimStop stop;
  } cases[] = {
      {"18F2A64", {lit(PUSHL, 1)}, SimStop::NeedsExtended},
      {"18F2A64", {addfsr(0, 1)}, SimStop::NeedsExtended},
      {"18F2A64", {CALLW}, SimStop::NeedsExtended},
      {"18F2A64", movss(1, 2), SimStop::NeedsExtended},
      {"18F4X128", {lit(ADDULNK, 1)}, SimStop::NeedsExtended},
      {"18F4X128", {addfsr(0, 1), SLEEP}, SimStop::Sleep},    // part of its standard set
      {"18F1A32", {lit(PUSHL, 1)}, SimStop::BadInstruction},  // no extended set at all
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chip + std::to_string(c.words[0]));
    start(c.chip, Code() << c.words);
    EXPECT_EQ(run(), c.stop);
    // A rejected instruction is reported at its own address, 0. In the sleep case addfsr has run
    // first, so the stop is one word further on.
    EXPECT_EQ(sim.s_stopPc, c.stop == SimStop::Sleep ? 2u : 0u);
  }
}

TEST_F(Memory, ExtendedModeFromTheConfigurationByte) {
  struct Case {
    std::optional<uint8_t> config4l;
    bool xinst;
  } cases[] = {{std::nullopt, false}, {0xFF, true}, {0xBF, false}};
  // 0xFF and 0xBF differ only in bit 6, which turns the extended set on. Without a configuration
  // byte it stays off. The byte has to be in place before the reset, after which s_xinst is
  // compared.
  for (const Case &c : cases) {
    device("18F2A64");
    if (c.config4l) sim.s_otherMem[0x300006] = *c.config4l;
    sim_reset(sim);
    EXPECT_EQ(sim.s_xinst, c.xinst);
  }
}

}  // namespace
