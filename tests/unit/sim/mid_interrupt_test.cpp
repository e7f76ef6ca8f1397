// Interrupts of the 14-bit cores: a request through INTCON and GIE goes to
// the vector at 0x0004 and comes back with retfie; a peripheral source
// also needs PEIE; the 16F84A's EEPROM source; the enhanced core's
// automatic context save into its shadow registers; a request while GIE is
// off, and an entry with the return stack full.
#include "midencode.h"

using namespace menc;

namespace {

class MidInterrupts : public MidFixture {};

// 0: clrf 0x20 / bsf INTCON,4 / bsf INTCON,7 / goto 3; the handler at 4
// counts in 0x20, clears INTF and returns.
const std::vector<uint16_t> intProgram = {
    w14::clrf(0x20), w14::bsf(MR_INTCON, 4), w14::bsf(MR_INTCON, 7),
    w14::goto_(3),   w14::fd(INCF, 0x20),    w14::bcf(MR_INTCON, 1),
    w14::RETFIE};

TEST_F(MidInterrupts, ExternalInterruptThroughGie) {
  for (const char *chip : {"16F84A", "16F2A08", "16F1E20"}) {
    SCOPED_TRACE(chip);
    start(chip, intProgram);
    mid_raiseAt(sim, 10, MR_INTCON, 1);
    mid_raiseAt(sim, 50, MR_INTCON, 1);
    EXPECT_EQ(run(), SimStop::SelfLoop) << mid_stopText(sim);
    EXPECT_EQ(peek(0x20), 2);
    EXPECT_TRUE(peek(MR_INTCON) & MI_GIE) << "retfie sets GIE again";
    EXPECT_EQ(sim.m_sp, 0u);
    // 3 cycles, the loop up to cycle 11, the entry (2) and the handler
    // (1 + 1 + 2) to 17, the loop up to 51, the second interrupt to 57 and
    // the last goto.
    EXPECT_EQ(sim.m_cycles, 59u);
  }
  // GIE off: the request waits, the run ends in the loop.
  start("16F2A08", {w14::bsf(MR_INTCON, 4), w14::goto_(1), w14::NOP, w14::NOP, w14::fd(INCF, 0x70),
                    w14::RETFIE});
  sim.m_data[0x70] = 0;
  mid_raiseAt(sim, 5, MR_INTCON, 1);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(peek(0x70), 0);
}

// A peripheral source (PIR1 bit 0, enabled by PIE1 bit 0) needs PEIE.
TEST_F(MidInterrupts, PeripheralSourceNeedsPeie) {
  for (bool peie : {false, true}) {
    SCOPED_TRACE(peie ? "PEIE set" : "PEIE clear");
    std::vector<uint16_t> words = {w14::goto_(8),
                                   w14::NOP,
                                   w14::NOP,
                                   w14::NOP,
                                   w14::fd(INCF, 0x70),
                                   w14::bcf(0x0C, 0),
                                   w14::RETFIE,
                                   w14::NOP,
                                   w14::clrf(0x70),
                                   w14::bsf(MR_STATUS, 5),
                                   w14::bsf(0x0C, 0),
                                   w14::bcf(MR_STATUS, 5),
                                   peie ? w14::bsf(MR_INTCON, 6) : w14::NOP,
                                   w14::bsf(MR_INTCON, 7),
                                   w14::goto_(14)};
    start("16F2A08", words);
    mid_raiseAt(sim, 20, 0x0C, 0);
    EXPECT_EQ(run(), SimStop::SelfLoop);
    EXPECT_EQ(peek(0x70), peie ? 1 : 0);
    EXPECT_EQ(peek(0x0C) & 1, peie ? 0 : 1);
  }
}

// The 16F84A's EEPROM write interrupt: EEIF in EECON1, EEIE in INTCON.
TEST_F(MidInterrupts, EepromSourceOf16F84A) {
  start("16F84A", {w14::goto_(8), w14::NOP, w14::NOP, w14::NOP, w14::fd(INCF, 0x20),
                   w14::bsf(MR_STATUS, 5), w14::bcf(0x08, 4), w14::goto_(16), w14::clrf(0x20),
                   w14::bsf(MR_INTCON, 6), w14::bsf(MR_INTCON, 7), w14::goto_(11), w14::NOP,
                   w14::NOP, w14::NOP, w14::NOP, w14::bcf(MR_STATUS, 5), w14::RETFIE});
  mid_raiseAt(sim, 12, 0x88, 4);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(peek(0x20), 1);
  EXPECT_EQ(peek(0x88) & 0x10, 0);
}

// The enhanced core saves W, STATUS, BSR, PCLATH, FSR0 and FSR1 on entry
// and restores them with retfie; the shadow registers are in bank 31.
TEST_F(MidInterrupts, EnhancedContextSave) {
  std::vector<uint16_t> words(0x30, w14::NOP);
  words[0] = w14::goto_(0x20);
  const std::vector<uint16_t> handler = {w14::movlw(0x00),
                                         w14::movlb(0),
                                         w14::movlp(0),
                                         w14::clrf(MR_FSR),
                                         w14::clrf(MR_FSR1H),
                                         w14::bcf(MR_STATUS, 0),
                                         w14::bcf(MR_INTCON, 1),
                                         w14::movlb(31),
                                         w14::fd(MOVF, MR_STATUS_SHAD & 0x7F, W),
                                         w14::movwf(0x70),
                                         w14::fd(MOVF, MR_WREG_SHAD & 0x7F, W),
                                         w14::movwf(0x71),
                                         w14::fd(MOVF, MR_BSR_SHAD & 0x7F, W),
                                         w14::movwf(0x72),
                                         w14::RETFIE};
  const std::vector<uint16_t> main = {
      w14::bsf(MR_INTCON, 4), w14::bsf(MR_INTCON, 7), w14::movlw(0x12), w14::movwf(MR_FSR),
      w14::movlw(0x34),       w14::movwf(MR_FSR0H),   w14::movlw(0x56), w14::movwf(MR_FSR1L),
      w14::movlw(0x78),       w14::movwf(MR_FSR1H),   w14::movlp(0x05), w14::movlb(2),
      w14::bsf(MR_STATUS, 0), w14::movlw(0x31),       w14::bra(-1)};
  std::copy(handler.begin(), handler.end(), words.begin() + 4);
  std::copy(main.begin(), main.end(), words.begin() + 0x20);
  start("16F1E20", words);
  mid_raiseAt(sim, 40, MR_INTCON, 1);
  EXPECT_EQ(run(), SimStop::SelfLoop) << mid_stopText(sim);
  EXPECT_EQ(sim.m_stopPc, 0x2Eu);
  EXPECT_EQ(sim.m_w, 0x31);
  EXPECT_EQ(sim.m_bsr, 2);
  EXPECT_EQ(peek(MR_PCLATH), 0x05);
  EXPECT_EQ(peek(MR_FSR), 0x12);
  EXPECT_EQ(peek(MR_FSR0H), 0x34);
  EXPECT_EQ(peek(MR_FSR1L), 0x56);
  EXPECT_EQ(peek(MR_FSR1H), 0x78);
  EXPECT_EQ(peek(MR_STATUS) & MS_C, MS_C);
  EXPECT_EQ(peek(0x70), MS_C) << "STATUS_SHAD";
  EXPECT_EQ(peek(0x71), 0x31) << "WREG_SHAD";
  EXPECT_EQ(peek(0x72), 2) << "BSR_SHAD";
  EXPECT_EQ(peek(MR_FSR0L_SHAD), 0x12);
  EXPECT_EQ(peek(MR_PCLATH_SHAD), 0x05);
}

// An interrupt entry pushes the PC: on a full stack it faults, naming the
// return address, at the instruction it would have interrupted.
TEST_F(MidInterrupts, EntryWithTheStackFull) {
  start("16F84A",
        {w14::goto_(8), w14::NOP, w14::NOP, w14::NOP, w14::RETFIE, w14::NOP, w14::NOP, w14::NOP,
         w14::bsf(MR_INTCON, 4), w14::bsf(MR_INTCON, 7), w14::movlw(8), w14::movwf(0x20),
         w14::call(14), w14::SLEEP, w14::fd(DECFSZ, 0x20), w14::call(14), w14::goto_(16)});
  mid_raiseAt(sim, 200, MR_INTCON, 1);
  EXPECT_EQ(run(), SimStop::StackOverflow);
  EXPECT_EQ(mid_stopText(sim), "return stack overflow (8 levels in use) pushing 0x0010 at 0x0010");
}

// The baseline takes no interrupts.
TEST_F(MidInterrupts, BaselineHasNone) {
  start("12F1B10", {w12::goto_(0)});
  mid_raiseAt(sim, 3, 0x10, 0);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  EXPECT_EQ(peek(0x10) & 1, 1);
}

}  // namespace
