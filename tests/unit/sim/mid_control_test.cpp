// Control flow of the baseline and mid-range cores: skips, gotos and calls
// with their page bits, computed jumps through PCL, the enhanced core's
// relative branches, the baseline reset at the last word, how a run ends,
// and the cycles of each.
#include "midencode.h"

using namespace menc;

namespace {

class MidControl : public MidFixture {};

// The cycles of the groups: one for most, two for jumps, calls and
// returns, one more for a skip that skips and for a write to PCL.
TEST_F(MidControl, CyclesOfTheGroups) {
  struct Case {
    const char *name;
    const char *chip;
    std::vector<uint16_t> words;  // ends in sleep at the last word
    uint64_t cycles;              // up to the sleep, which counts 1
  } cases[] = {
      {"one-cycle instructions", "16F2A08", {w14::movlw(1), w14::movwf(0x20), w14::SLEEP}, 3},
      {"goto", "16F2A08", {w14::goto_(2), w14::NOP, w14::SLEEP}, 3},
      {"call and return", "16F2A08", {w14::call(3), w14::SLEEP, w14::NOP, w14::RETURN}, 2 + 2 + 1},
      {"call and retlw", "16F84A", {w14::call(2), w14::SLEEP, w14::retlw(7)}, 2 + 2 + 1},
      {"decfsz not skipping",
       "16F2A08",
       {w14::movlw(2), w14::movwf(0x20), w14::fd(DECFSZ, 0x20), w14::NOP, w14::SLEEP},
       5},
      {"decfsz skipping",
       "16F2A08",
       {w14::movlw(1), w14::movwf(0x20), w14::fd(DECFSZ, 0x20), w14::NOP, w14::SLEEP},
       2 + 2 + 1},
      {"incfsz skipping",
       "16F1E20",
       {w14::movlw(0xFF), w14::movwf(0x20), w14::fd(INCFSZ, 0x20), w14::NOP, w14::SLEEP},
       2 + 2 + 1},
      {"btfss skipping",
       "16F84A",
       {w14::bsf(0x20, 1), w14::btfss(0x20, 1), w14::NOP, w14::SLEEP},
       1 + 2 + 1},
      {"btfsc not skipping",
       "16F84A",
       {w14::bsf(0x20, 1), w14::btfsc(0x20, 1), w14::NOP, w14::SLEEP},
       1 + 1 + 1 + 1},
      {"write to PCL",
       "16F2A08",
       {w14::movlw(3), w14::movwf(MR_PCL), w14::NOP, w14::SLEEP},
       1 + 2 + 1},
      {"bra", "16F1E20", {w14::bra(1), w14::NOP, w14::SLEEP}, 3},
      {"brw", "16F1E20", {w14::movlw(1), w14::BRW, w14::NOP, w14::SLEEP}, 1 + 2 + 1},
      {"callw", "16F1E20", {w14::movlw(3), w14::CALLW, w14::SLEEP, w14::RETURN}, 1 + 2 + 2 + 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.chip, c.words);
    ASSERT_EQ(run(), SimStop::Sleep) << mid_stopText(sim);
    EXPECT_EQ(sim.m_cycles, c.cycles);
  }
}

// goto and call take the bits above 10 from PCLATH<4:3>; return comes back
// across pages; a write to PCL jumps to PCLATH:value.
TEST_F(MidControl, PagesOfTheMidRangeCore) {
  device("16F2A08");
  load({w14::movlw(0x18), w14::movwf(MR_PCLATH), w14::call(0x123), w14::movwf(0x21), w14::SLEEP});
  mid_loadWords(sim, 0x1923, {w14::movlw(0x42), w14::RETURN});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x21), 0x42);
  EXPECT_EQ(sim.m_stopPc, 4u);

  // A computed jump: PCLATH 0x12, PCL 0x34 -> 0x1234.
  device("16F2A08");
  load({w14::movlw(0x12), w14::movwf(MR_PCLATH), w14::movlw(0x34), w14::movwf(MR_PCL)});
  mid_loadWords(sim, 0x1234, {w14::SLEEP});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_stopPc, 0x1234u);
  EXPECT_EQ(sim.m_cycles, 1u + 1 + 1 + 2 + 1);

  // A table of retlw reached by addwf PCL,f, which adds W to the address of
  // the next instruction.
  start("16F84A", {w14::movlw(2), w14::call(4), w14::movwf(0x20), w14::SLEEP,
                   w14::fd(ADDWF, MR_PCL, F), w14::retlw(10), w14::retlw(11), w14::retlw(12)});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x20), 12);
  EXPECT_EQ(sim.m_cycles, 1u + 2 + 2 + 2 + 1 + 1);

  // PCLATH keeps 5 bits on KOR14, 7 on the enhanced core; reading PCL gives
  // the low byte of the next instruction's address.
  start("16F2A08", {w14::movlw(0xFF), w14::movwf(MR_PCLATH), w14::fd(MOVF, MR_PCL, W),
                    w14::movwf(0x20), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_PCLATH), 0x1F);
  EXPECT_EQ(peek(0x20), 3);
  start("16F1E20", {w14::movlp(0x7F), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_PCLATH), 0x7F);
}

TEST_F(MidControl, EnhancedBranches) {
  // bra back over a counting loop: 0x20 counts 3 down.
  start("16F1E20", {w14::movlw(3), w14::movwf(0x20), w14::fd(DECF, 0x20, F),
                    w14::btfss(MR_STATUS, 2), w14::bra(-3), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x20), 0);
  // movlw and movwf, three decf, btfss twice not skipping and once skipping,
  // bra taken twice, sleep
  EXPECT_EQ(sim.m_cycles, 2u + 3 + 2 + 2 + 2 * 2 + 1);

  // brw jumps W words past the next instruction; callw calls PCLATH:W.
  start("16F1E20", {w14::movlw(2), w14::BRW, w14::SLEEP, w14::SLEEP, w14::movlw(0x07),
                    w14::movlp(0x01), w14::movlw(0x10), w14::CALLW, w14::SLEEP});
  mid_loadWords(sim, 0x110, {w14::movlw(0x99), w14::RETURN});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_stopPc, 8u);
  EXPECT_EQ(sim.m_w, 0x99);
}

// The baseline's goto reaches 9 bits and its call 8 (the first half of a
// page); STATUS PA0 gives bit 9; a write to PCL clears bit 8.
TEST_F(MidControl, PagesOfTheBaseline) {
  device("12F1B10");
  load({w12::bsf(MR_STATUS, 5), w12::call(0xFF), w12::movwf(0x10), w12::SLEEP});
  mid_loadWords(sim, 0x2FF, {w12::retlw(0x55)});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x10), 0x55);

  device("12F1B10");
  load({w12::bsf(MR_STATUS, 5), w12::goto_(0x1F0)});
  mid_loadWords(sim, 0x3F0, {w12::SLEEP});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_stopPc, 0x3F0u);

  // movwf PCL from 0x1FF: the page bit gives 0x200, bit 8 is 0.
  device("12F1B10");
  load({w12::bsf(MR_STATUS, 5), w12::movlw(0x20), w12::movwf(MR_PCL)});
  mid_loadWords(sim, 0x220, {w12::SLEEP});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_stopPc, 0x220u);
}

// The baseline starts at its last word, which holds the calibration load
// from the factory, and wraps to 0; a HEX image that programs that word
// replaces it.
TEST_F(MidControl, BaselineResetAtTheLastWord) {
  for (const char *chip : {"12F1B10", "10F1B02"}) {
    SCOPED_TRACE(chip);
    start(chip, {w12::movwf(0x10), w12::SLEEP});
    const uint32_t last = sim.m_dev->md_progWords - 1;
    EXPECT_EQ(sim.m_pc, last);
    EXPECT_EQ(sim.m_prog[last], midCalibrationWord);
    ASSERT_EQ(run(), SimStop::Sleep);
    EXPECT_EQ(peek(0x10), midCalibrationWord & 0xFF);
    EXPECT_EQ(sim.m_cycles, 3u);
  }
  device("10F1B02");
  load({w12::movwf(0x10), w12::SLEEP});
  mid_loadWords(sim, 0xFF, {w12::movlw(0x24)});
  mid_reset(sim);
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x10), 0x24);
}

// How a run ends: sleep, a goto or bra to itself, a return from the empty
// stack; with an interrupt request still to come a self loop waits.
TEST_F(MidControl, NormalEnds) {
  start("16F2A08", {w14::NOP, w14::goto_(1)});
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(mid_stopText(sim), "endless loop at 0x0001");
  EXPECT_TRUE(sim_stoppedNormally(sim.m_stop));
  start("16F1E20", {w14::bra(-1)});
  EXPECT_EQ(run(), SimStop::SelfLoop);
  start("10F1B02", {w12::goto_(0)});
  EXPECT_EQ(run(), SimStop::SelfLoop);
  start("16F84A", {w14::movlw(1), w14::RETURN});
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  EXPECT_EQ(mid_stopText(sim), "return with empty stack at 0x0001");
  start("12F1B10", {w12::retlw(3)});
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  EXPECT_EQ(sim.m_w, 3);

  // The loop's goto at cycle 10 finds no request to come and ends the run.
  start("16F2A08", {w14::goto_(0)});
  mid_raiseAt(sim, 10, 0x20, 0);
  EXPECT_EQ(run(100), SimStop::SelfLoop);
  EXPECT_EQ(sim.m_cycles, 12u);
  start("16F2A08", {w14::NOP, w14::goto_(0)});
  EXPECT_EQ(run(1), SimStop::Timeout);
  EXPECT_EQ(mid_stopText(sim), "cycle limit reached at 0x0001");
}

// Where main ends by a jump back to the start-up code at address 0, a run
// asked to (--restart-ends) ends there normally; otherwise the program
// starts again, up to the cycle limit.
TEST_F(MidControl, RestartEndsWhenAsked) {
  start("16F2A08", {w14::goto_(2), w14::SLEEP, w14::movlw(5), w14::goto_(0)});
  EXPECT_EQ(run(100), SimStop::Timeout);
  start("16F2A08", {w14::goto_(2), w14::SLEEP, w14::movlw(5), w14::goto_(0)});
  sim.m_restartEnds = true;
  EXPECT_EQ(run(100), SimStop::Restart);
  EXPECT_TRUE(sim_stoppedNormally(sim.m_stop));
  EXPECT_EQ(sim.m_w, 5);
  EXPECT_EQ(mid_stopText(sim), "restart at 0x0003");
  // the baseline reset reaches 0 by the counter's wrap, not a jump
  start("10F1B02", {w12::movlw(3), w12::goto_(0)});
  sim.m_restartEnds = true;
  EXPECT_EQ(run(100), SimStop::Restart);
}

// The baseline option and tris write registers without a data address; on
// the 14-bit cores they write OPTION_REG and the port's TRIS register.
TEST_F(MidControl, OptionAndTris) {
  start("12F1B10", {w12::movlw(0xC7), w12::OPTION, w12::movlw(0x3E), w12::TRIS6, w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_option, 0xC7);
  EXPECT_EQ(sim.m_tris, 0x3E);
  start("16F84A", {w14::movlw(0x07), w14::OPTION, w14::movlw(0x0F), 0x0066, w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x81), 0x07);
  EXPECT_EQ(peek(0x86), 0x0F);
}

// The enhanced baselines: KOR12IE's return and retfie come back from a
// call (retfie touches no RAM: the model has no INTCON there).
TEST_F(MidControl, ReturnsOfTheEnhancedBaseline) {
  for (uint16_t back : {w12::RETURN, w12::RETFIE}) {
    SCOPED_TRACE(back);
    deviceAs("12F1B10", MidArch::Kor12IE);
    load({w12::call(3), w12::movwf(0x10), w12::SLEEP, w12::movlw(0x22), back});
    ASSERT_EQ(run(), SimStop::Sleep) << mid_stopText(sim);
    EXPECT_EQ(peek(0x10), 0x22);
    EXPECT_EQ(peek(0x0B), 0x5A);
    EXPECT_EQ(sim.m_cycles, 1u + 2 + 1 + 2 + 1 + 1);
  }
  // KOR12E has no return instruction of its own.
  deviceAs("12F1B10", MidArch::Kor12E);
  load({w12::RETURN});
  EXPECT_EQ(run(), SimStop::BadInstruction);
}

// The disassembly of the trace.
TEST_F(MidControl, Disassembly) {
  struct Case {
    const char *chip;
    uint16_t word;
    const char *text;
  } cases[] = {
      {"16F2A08", w14::fd(ADDWF, 0x25, W), "addwf 0x25, w"},
      {"16F2A08", w14::bsf(0x03, 5), "bsf 0x03, 5"},
      {"16F2A08", w14::goto_(0x123), "goto 0x123"},
      {"16F2A08", w14::CLRW, "clrw"},
      {"16F1E20", w14::moviw(1, 3), "moviw FSR1--"},
      {"16F1E20", w14::movwi(0, 0), "movwi ++FSR0"},
      {"16F1E20", w14::moviwAt(1, -2), "moviw -2[FSR1]"},
      {"16F1E20", w14::addfsr(1, 5), "addfsr FSR1, 5"},
      {"16F1E20", w14::bra(-1), "bra 0x0000"},
      {"16F1E20", w14::movlb(3), "movlb 0x03"},
      {"12F1B10", w12::fd(MOVF, 0x10, F), "movf 0x10, f"},
      {"12F1B10", w12::call(0x40), "call 0x040"},
      {"12F1B10", w12::TRIS6, "tris 6"},
      {"12F1B10", 0x001, "(invalid 0x0001)"},
  };
  for (const Case &c : cases) {
    start(c.chip, {c.word});
    EXPECT_EQ(mid_disassemble(sim, 0), c.text);
  }
}

}  // namespace
