// Results and flags of the baseline and mid-range instruction groups: the
// byte-oriented operations on all three cores, the enhanced core's shifts
// and carries, the literal operations, the bit operations, and STATUS as
// the destination.
#include "midencode.h"

using namespace menc;

namespace {

enum Flags : uint8_t { C_ = MS_C, DC = MS_DC, Z_ = MS_Z, CDZ = MS_C | MS_DC | MS_Z };

// One core to run a case on: the device, its RAM byte for the operand and
// how its words are built.
struct Core {
  const char *chip;
  uint8_t file;
  bool base;
};
const Core kor14{"16F2A08", 0x20, false};
const Core kor14e{"16F1E20", 0x20, false};
const Core kor12{"12F1B10", 0x10, true};

class MidAlu : public MidFixture {
 protected:
  // Runs: the file register = v, W = w, C = carry, the instruction, sleep.
  void runOn(const Core &core, uint16_t instr, uint8_t v, uint8_t w, bool carry) {
    std::vector<uint16_t> words;
    if (core.base)
      words = {w12::movlw(v), w12::movwf(core.file), w12::movlw(w), instr, w12::SLEEP};
    else
      words = {w14::movlw(v), w14::movwf(core.file), w14::movlw(w), instr, w14::SLEEP};
    start(core.chip, words);
    poke(MR_STATUS, uint8_t(peek(MR_STATUS) | (carry ? MS_C : 0)));
    ASSERT_EQ(run(), SimStop::Sleep) << mid_stopText(sim);
  }
  uint8_t flags() { return peek(MR_STATUS) & CDZ; }
};

struct FdCase {
  const char *name;
  uint16_t op;
  uint8_t v, w;
  bool carry;
  uint8_t result;
  uint8_t flags;  // C, DC, Z after it
};

// Every case runs on the three cores, to W and to the file register.
const FdCase fdCases[] = {
    {"addwf half carry", ADDWF, 0x0F, 0x01, false, 0x10, DC},
    {"addwf wraps to 0", ADDWF, 0xFF, 0x01, false, 0x00, CDZ},
    {"addwf no carry", ADDWF, 0x70, 0x10, false, 0x80, 0},
    {"addwf ignores C", ADDWF, 0x01, 0x01, true, 0x02, 0},
    {"subwf no borrow", SUBWF, 0x05, 0x03, false, 0x02, C_ | DC},
    {"subwf borrow", SUBWF, 0x03, 0x05, false, 0xFE, 0},
    {"subwf nibble borrow", SUBWF, 0x10, 0x01, false, 0x0F, C_},
    {"subwf equal", SUBWF, 0x42, 0x42, false, 0x00, CDZ},
    {"andwf", ANDWF, 0xF0, 0x3C, false, 0x30, 0},
    {"andwf zero", ANDWF, 0xF0, 0x0F, true, 0x00, Z_ | C_},
    {"iorwf", IORWF, 0x50, 0x05, false, 0x55, 0},
    {"xorwf zero", XORWF, 0x5A, 0x5A, false, 0x00, Z_},
    {"comf", COMF, 0x0F, 0x00, false, 0xF0, 0},
    {"comf to zero", COMF, 0xFF, 0x00, false, 0x00, Z_},
    {"movf sets Z", MOVF, 0x00, 0x33, false, 0x00, Z_},
    {"movf", MOVF, 0x81, 0x33, true, 0x81, C_},
    {"incf wraps, C unchanged", INCF, 0xFF, 0x00, false, 0x00, Z_},
    {"decf", DECF, 0x01, 0x00, true, 0x00, Z_ | C_},
    {"decf below 0", DECF, 0x00, 0x00, false, 0xFF, 0},
    {"rlf through carry", RLF, 0x81, 0x00, false, 0x02, C_},
    {"rlf carry in", RLF, 0x40, 0x00, true, 0x81, 0},
    {"rrf through carry", RRF, 0x01, 0x00, true, 0x80, C_},
    {"rrf carry in clear", RRF, 0x02, 0x00, false, 0x01, 0},
    {"swapf keeps flags", SWAPF, 0x12, 0x00, true, 0x21, C_},
};

TEST_F(MidAlu, ByteOperationsOnEveryCore) {
  for (const Core *core : {&kor14, &kor14e, &kor12})
    for (const FdCase &c : fdCases)
      for (bool toF : {false, true}) {
        SCOPED_TRACE(std::string(core->chip) + ": " + c.name + (toF ? ", to f" : ", to w"));
        uint16_t instr =
            core->base ? w12::fd(c.op, core->file, toF) : w14::fd(c.op, core->file, toF);
        runOn(*core, instr, c.v, c.w, c.carry);
        EXPECT_EQ(toF ? peek(core->file) : sim.m_w, c.result);
        EXPECT_EQ(toF ? sim.m_w : peek(core->file), toF ? c.w : c.v) << "the other operand stays";
        EXPECT_EQ(flags(), c.flags);
      }
}

TEST_F(MidAlu, EnhancedShiftsAndCarries) {
  const FdCase cases[] = {
      {"addwfc with carry", ADDWFC, 0xFF, 0x00, true, 0x00, CDZ},
      {"addwfc without", ADDWFC, 0x10, 0x20, false, 0x30, 0},
      {"addwfc nibble", ADDWFC, 0x08, 0x07, true, 0x10, DC},
      {"subwfb no borrow in", SUBWFB, 0x05, 0x03, true, 0x02, C_ | DC},
      {"subwfb borrow in", SUBWFB, 0x05, 0x03, false, 0x01, C_ | DC},
      {"subwfb to zero", SUBWFB, 0x04, 0x03, false, 0x00, CDZ},
      {"subwfb borrow out", SUBWFB, 0x00, 0x00, false, 0xFF, 0},
      {"lslf", LSLF, 0x81, 0x00, false, 0x02, C_},
      {"lslf to zero", LSLF, 0x80, 0x00, false, 0x00, C_ | Z_},
      {"lslf ignores C", LSLF, 0x01, 0x00, true, 0x02, 0},
      {"lsrf", LSRF, 0x01, 0x00, true, 0x00, C_ | Z_},
      {"lsrf high bit 0", LSRF, 0x80, 0x00, true, 0x40, 0},
      {"asrf keeps the sign", ASRF, 0x81, 0x00, false, 0xC0, C_},
      {"asrf positive", ASRF, 0x40, 0x00, true, 0x20, 0},
  };
  for (const FdCase &c : cases)
    for (bool toF : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (toF ? ", to f" : ", to w"));
      runOn(kor14e, w14::fd(c.op, kor14e.file, toF), c.v, c.w, c.carry);
      EXPECT_EQ(toF ? peek(kor14e.file) : sim.m_w, c.result);
      EXPECT_EQ(flags(), c.flags);
    }
}

struct LitCase {
  const char *name;
  uint16_t word14;  // 0: not on the 14-bit cores
  uint16_t word12;  // 0: not on the baseline
  uint8_t w;
  uint8_t result;
  uint8_t flags;
};

TEST_F(MidAlu, LiteralOperations) {
  const LitCase cases[] = {
      {"addlw", w14::addlw(0x0F), 0, 0x01, 0x10, DC},
      {"addlw carry", w14::addlw(0x80), 0, 0x80, 0x00, C_ | Z_},
      {"sublw is k - W", w14::sublw(0x05), 0, 0x03, 0x02, C_ | DC},
      {"sublw borrow", w14::sublw(0x03), 0, 0x05, 0xFE, 0},
      {"andlw", w14::andlw(0x0F), w12::andlw(0x0F), 0x3C, 0x0C, 0},
      {"andlw zero", w14::andlw(0x0F), w12::andlw(0x0F), 0xF0, 0x00, Z_},
      {"iorlw", w14::iorlw(0x01), w12::iorlw(0x01), 0x80, 0x81, 0},
      {"xorlw", w14::xorlw(0xFF), w12::xorlw(0xFF), 0xFF, 0x00, Z_},
      {"clrw", w14::CLRW, w12::CLRW, 0x55, 0x00, Z_},
      {"movlw keeps flags", w14::movlw(0x00), w12::movlw(0x00), 0x55, 0x00, 0},
  };
  for (const Core *core : {&kor14, &kor14e, &kor12})
    for (const LitCase &c : cases) {
      uint16_t word = core->base ? c.word12 : c.word14;
      if (!word) continue;
      SCOPED_TRACE(std::string(core->chip) + ": " + c.name);
      runOn(*core, word, 0x00, c.w, false);
      EXPECT_EQ(sim.m_w, c.result);
      EXPECT_EQ(flags(), c.flags);
    }
}

// The mid-range core ignores the don't-care bits of some words; the
// enhanced core gives those words meanings of its own.
TEST_F(MidAlu, DontCareBitsOfTheMidRangeCore) {
  struct Case {
    uint16_t word;
    uint8_t w;  // W after it on KOR14, from W = 0x03
  } cases[] = {
      {0x3305, 0x05},  // movlw with both x bits set
      {0x3D05, 0x02},  // sublw 11 110x with x = 1
      {0x3F05, 0x08},  // addlw 11 111x with x = 1
      {0x0040, 0x03},  // nop 00 0000 0xx0 0000
      {0x0101, 0x00},  // clrw 00 0001 0000 00xx
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    runOn(kor14, c.word, 0x00, 0x03, false);
    EXPECT_EQ(sim.m_w, c.w);
  }
}

TEST_F(MidAlu, BitOperations) {
  runOn(kor14, w14::bsf(0x20, 3), 0x00, 0x00, false);
  EXPECT_EQ(peek(0x20), 0x08);
  runOn(kor14, w14::bcf(0x20, 7), 0xFF, 0x00, false);
  EXPECT_EQ(peek(0x20), 0x7F);
  runOn(kor12, w12::bsf(0x10, 7), 0x01, 0x00, false);
  EXPECT_EQ(peek(0x10), 0x81);
  runOn(kor12, w12::bcf(0x10, 0), 0x81, 0x00, false);
  EXPECT_EQ(peek(0x10), 0x80);
  runOn(kor14e, w14::bsf(0x20, 0), 0x80, 0x00, true);
  EXPECT_EQ(peek(0x20), 0x81);
  EXPECT_EQ(flags(), C_) << "bit operations leave the flags";
}

// STATUS as the destination: with an instruction that sets flags the write
// to C, DC and Z is disabled, and the other bits are written.
TEST_F(MidAlu, StatusAsDestination) {
  // clrf STATUS selects bank 0 and sets Z; C, TO and PD stay.
  start("16F2A08",
        {w14::bsf(MR_STATUS, 5), w14::bsf(MR_STATUS, 0), w14::clrf(MR_STATUS), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD | MS_Z | MS_C);
  // addwf STATUS,f: RP0 from the sum, the flags from the addition.
  start("16F2A08", {w14::movlw(0x20), w14::fd(ADDWF, MR_STATUS, F), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD | MS_RP0);
  // movwf sets no flags: C, DC and Z are written; TO and PD are read only.
  start("16F2A08", {w14::movlw(0x07), w14::movwf(MR_STATUS), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD | CDZ);
  start("16F2A08", {w14::movlw(0x00), w14::movwf(MR_STATUS), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD);
  // Bits the core does not implement read 0: the enhanced STATUS keeps
  // bits 0-4, the 10F1B02 has no page bits.
  start("16F1E20", {w14::movlw(0xE0), w14::movwf(MR_STATUS), w14::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD);
  start("10F1B02", {w12::movlw(0xE0), w12::movwf(MR_STATUS), w12::SLEEP});
  ASSERT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(peek(MR_STATUS), 0x80 | MS_TO | MS_PD);
}

}  // namespace
