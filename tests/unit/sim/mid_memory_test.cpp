// Data memory of the baseline and mid-range cores: bank selection, the
// mirrored SFRs and the common RAM, indirect access, the baseline FSR's
// bits above the bank bits, the enhanced core's BSR, FSR space, linear
// memory, program memory through an FSR and its indirect instructions, and
// the RAM fill at reset.
#include "midencode.h"

using namespace menc;

namespace {

class MidMemory : public MidFixture {};

// KOR14: STATUS RP1:RP0 select the bank; the core registers and common
// RAM are the same in every bank.
TEST_F(MidMemory, BanksOfTheMidRangeCore) {
  start("16F2A08",
        {w14::movlw(0x11), w14::movwf(0x20),                          // bank 0
         w14::bsf(MR_STATUS, 5), w14::movlw(0x22), w14::movwf(0x20),  // bank 1
         w14::bcf(MR_STATUS, 5), w14::bsf(MR_STATUS, 6), w14::movlw(0x33), w14::movwf(0x20),
         w14::bsf(MR_STATUS, 5), w14::movlw(0x44), w14::movwf(0x20),       // bank 3
         w14::movlw(0x55), w14::movwf(0x70),                               // common
         w14::movlw(0x0A), w14::movwf(MR_PCLATH), w14::fd(MOVF, 0x01, W),  // OPTION_REG
         w14::movwf(0x7F), w14::SLEEP});
  poke(0x01, 0x99);  // TMR0, which bank 2 shows at 0x101
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x020), 0x11);
  EXPECT_EQ(peek(0x0A0), 0x22);
  EXPECT_EQ(peek(0x120), 0x33);
  EXPECT_EQ(peek(0x1A0), 0x44);
  EXPECT_EQ(peek(0x070), 0x55);
  EXPECT_EQ(peek(0x0F0), 0x55);
  EXPECT_EQ(peek(0x170), 0x55);
  EXPECT_EQ(peek(0x1F0), 0x55);
  // PCLATH written in bank 3 is the one of bank 0; 0x181 is OPTION_REG.
  EXPECT_EQ(peek(MR_PCLATH), 0x0A);
  EXPECT_EQ(peek(0x7F), 0xFF) << "OPTION_REG after reset, read in bank 3";
  EXPECT_EQ(peek(0x103), peek(0x03));
  EXPECT_EQ(peek(0x101), 0x99);
}

TEST_F(MidMemory, AllRamOfThe16F84AIsCommon) {
  start("16F84A", {w14::bsf(MR_STATUS, 5), w14::movlw(0x66), w14::movwf(0x0C), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x0C), 0x66);
  EXPECT_EQ(peek(0x8C), 0x66);
}

// IRP:FSR form the indirect address; INDF through an FSR that points at
// INDF reads 0.
TEST_F(MidMemory, IndirectAccessOfTheMidRangeCore) {
  start("16F2A08", {w14::bsf(MR_STATUS, 7), w14::movlw(0x90), w14::movwf(MR_FSR), w14::movlw(0x77),
                    w14::movwf(MR_INDF), w14::fd(INCF, MR_INDF, F), w14::bcf(MR_STATUS, 7),
                    w14::movlw(0x00), w14::movwf(MR_FSR), w14::fd(MOVF, MR_INDF, W), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x190), 0x78);
  EXPECT_EQ(sim.m_w, 0x00);
}

// The baseline: FSR bit 5 selects the bank of a direct access; the SFRs
// and shared RAM 0x07-0x0F are the same in both banks; the FSR bits above
// the bank bits read 1.
TEST_F(MidMemory, BanksAndFsrOfTheBaseline) {
  device("12F1B10");
  sim.m_ramFill = 0;
  load({w12::movlw(0x20), w12::movwf(MR_FSR), w12::movlw(0x5A), w12::movwf(0x10), w12::movlw(0x3C),
        w12::movwf(0x07), w12::fd(MOVF, MR_FSR, W), w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x30), 0x5A);
  EXPECT_EQ(peek(0x10), 0x00);
  EXPECT_EQ(peek(0x07), 0x3C);
  EXPECT_EQ(peek(0x27), 0x3C);
  EXPECT_EQ(sim.m_w, 0xE0) << "bits 7:6 read 1, bit 5 is the bank";
  EXPECT_EQ(peek(MR_FSR), 0xE0);

  // Indirect: the FSR's bank and offset bits form the address.
  start("12F1B10",
        {w12::movlw(0xFF), w12::movwf(MR_FSR), w12::movlw(0x42), w12::movwf(MR_INDF), w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x3F), 0x42);
  EXPECT_EQ(peek(MR_FSR), 0xFF);

  start("10F1B02", {w12::movlw(0x00), w12::movwf(MR_FSR), w12::fd(MOVF, MR_FSR, W), w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_w, 0xE0) << "one bank: bits 7:5 read 1";
}

TEST_F(MidMemory, BanksOfTheEnhancedBaseline) {
  deviceAs("12F1B10", MidArch::Kor12E);
  load({w12::movlb(1), w12::movlw(0x12), w12::movwf(0x10), w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x30), 0x12);
}

// The enhanced core: BSR selects the bank, the core registers and common
// RAM are in every bank, W and BSR are registers.
TEST_F(MidMemory, BanksOfTheEnhancedCore) {
  start("16F1E20", {w14::movlb(1), w14::movlw(0x21), w14::movwf(0x20), w14::movlw(0x5F),
                    w14::movwf(0x70), w14::movlb(5), w14::movlw(0x08), w14::movwf(0x0A),
                    w14::fd(INCF, MR_WREG, F), w14::movwf(0x72), w14::movlw(3), w14::movwf(MR_BSR),
                    w14::fd(MOVF, MR_BSR, W), w14::movwf(0x71), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0xA0), 0x21);
  EXPECT_EQ(peek(0x70), 0x5F);
  EXPECT_EQ(peek(0x2F0), 0x5F);
  EXPECT_EQ(peek(MR_PCLATH), 0x08);
  EXPECT_EQ(peek(0x72), 9) << "incf WREG";
  EXPECT_EQ(sim.m_bsr, 3);
  EXPECT_EQ(peek(0x71), 3);
}

// The FSR space: the banks, linear memory from 0x2000, program memory from
// 0x8000 (the low byte, one more cycle); moviw and movwi with their modes,
// addfsr.
TEST_F(MidMemory, EnhancedFsrSpace) {
  start("16F1E20", {w14::movlw(0x20), w14::movwf(MR_FSR0H),  // FSR0 = 0x2000
                    w14::movlw(0x11), w14::movwi(0, 2),      // [0x2000] = 0x11, FSR0 0x2001
                    w14::movlw(0x50 - 1), w14::fd(ADDWF, MR_FSR, F),  // FSR0 0x2050
                    w14::movlw(0x22), w14::movwi(0, 3),    // [0x2050] = 0x22, FSR0 0x204F
                    w14::movlw(0x33), w14::movwi(0, 0),    // [0x2050] = 0x33 (pre-increment)
                    w14::addfsr(0, -1),                    // FSR0 0x204F
                    w14::moviwAt(0, 1), w14::movwf(0x7E),  // W = [0x2050]
                    w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x20), 0x11);
  EXPECT_EQ(peek(0xA0), 0x33) << "linear 0x2050 is the first byte of bank 1";
  EXPECT_EQ(peek(0x7E), 0x33);
  EXPECT_EQ(peek(MR_FSR) | peek(MR_FSR0H) << 8, 0x204F);
  EXPECT_EQ(peek(0x2050), 0x33);

  // moviw --FSR1 from program memory: the low byte of the word, and Z.
  start("16F1E20", {w14::movlw(0x80), w14::movwf(MR_FSR1H), w14::movlw(0x07), w14::movwf(MR_FSR1L),
                    w14::moviw(1, 1), w14::SLEEP, w14::retlw(0x00), w14::retlw(0xA5)});
  const uint64_t before = 4;
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(sim.m_w, 0x00);
  EXPECT_TRUE(peek(MR_STATUS) & MS_Z);
  EXPECT_EQ(sim.m_cycles, before + 2 + 1) << "the program-memory read costs a cycle";
  EXPECT_EQ(peek(0x8007), 0xA5);

  // INDF0 through FSR1 pointing at INDF0 reads 0; FSR1 at a core register
  // of bank 4 reaches bank 0's.
  start("16F1E20", {w14::movlw(0x02), w14::movwf(MR_FSR1L), w14::moviwAt(1, -2), w14::movwf(0x20),
                    w14::movlw(0x0A), w14::movwf(MR_FSR1L), w14::movlw(0x02), w14::movwf(MR_FSR1H),
                    w14::movlw(0x3C), w14::movwi(1, 2), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(0x20), 0x00);
  EXPECT_EQ(peek(MR_PCLATH), 0x3C & 0x7F);
}

// The RAM holds the fill byte after reset, in every copy of common RAM;
// the SFRs hold their reset values.
TEST_F(MidMemory, ResetValues) {
  device("16F2A08");
  sim.m_ramFill = 0xA5;
  mid_reset(sim);
  EXPECT_EQ(peek(0x20), 0xA5);
  EXPECT_EQ(peek(0x1EF), 0xA5);
  EXPECT_EQ(peek(0x1F0), 0xA5);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD);
  EXPECT_EQ(peek(0x81), 0xFF);
  EXPECT_EQ(peek(0x0C), 0x00);
  device("16F1E20");
  mid_reset(sim);
  EXPECT_EQ(peek(0xBF), 0x5A);
  EXPECT_EQ(peek(MR_STKPTR), 0x1F);
  EXPECT_EQ(peek(0x95), 0xFF);
  device("12F1B10");
  mid_reset(sim);
  EXPECT_EQ(peek(0x05), 0xFE);
  EXPECT_EQ(peek(0x2F), 0x5A);
}

}  // namespace
