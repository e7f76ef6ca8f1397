// Results and STATUS flags of the byte-oriented, literal and decimal-adjust
// instructions, one instruction per case: W, the file register 0x20 and
// STATUS before, the result, and the whole of STATUS after (so that flags
// an instruction must leave alone are checked as well).
#include "encode.h"

using namespace enc;

namespace {

// Masks of the STATUS bits, to be joined with |. Together they cover the low five bits, 0x1F.
constexpr uint8_t C = 0x01, DC = 0x02, Z = 0x04, OV = 0x08, N = 0x10;
// The encoders default to the ACCESS operand, and with it operand 0x20 names data address 0x20,
// the one poke and peek use.
constexpr uint8_t FILE_REG = 0x20;

// Rows fill the fields by position. The destination is given twice, once in the instruction word
// and once in toW, and the two must agree: a row encoded with W as destination, or a literal
// instruction, needs true.
struct AluCase {
  const char *name;
  uint16_t word;
  uint8_t w, f, st;  // before
  uint8_t result;    // in the destination
  uint8_t stAfter;
  bool toW;  // the destination is W
};

class Alu : public SimFixture {};

TEST_F(Alu, ResultsAndFlags) {
  const uint16_t r = FILE_REG;
  // How the flags come about: 0x01 + 0x7F carries out of the low nibble (DC), turns two positive
  // numbers negative (OV, N) and stays below 0x100 (no C). Subtraction adds the complement plus
  // one, so C and DC set mean no borrow: 0x05 - 0x03 is 0x05 + 0xFC + 1 = 0x102. With borrow the
  // added one is the old C, so 0x05 - 0x03 with C clear gives 0x01. DAW turns 0x9A into 0xA0 by
  // adding 6, then into 0x00 with C by adding 0x60.
  const AluCase cases[] = {
      {"addwf overflow into the sign", fda(ADDWF, r), 0x01, 0x7F, 0, 0x80, DC | OV | N, false},
      {"addwf carry out to zero", fda(ADDWF, r), 0x01, 0xFF, 0, 0x00, C | DC | Z, false},
      {"addwf two negatives", fda(ADDWF, r), 0x80, 0x80, 0, 0x00, C | Z | OV, false},
      {"addwf into W", fda(ADDWF, r, W), 0x01, 0x02, 0, 0x03, 0, true},
      {"addwf half carry only", fda(ADDWF, r), 0x08, 0x08, C | Z, 0x10, DC, false},
      {"addwfc adds the carry", fda(ADDWFC, r), 0x10, 0x20, C, 0x31, 0, false},
      {"addwfc carry makes zero", fda(ADDWFC, r), 0xFF, 0x00, C, 0x00, C | DC | Z, false},
      {"addwfc carry into the high nibble", fda(ADDWFC, r), 0x0F, 0x00, C, 0x10, DC, false},
      {"addwfc carry into the sign", fda(ADDWFC, r), 0x7F, 0x00, C, 0x80, DC | OV | N, false},
      {"subwf no borrow", fda(SUBWF, r), 0x03, 0x05, 0, 0x02, C | DC, false},
      {"subwf borrow", fda(SUBWF, r), 0x05, 0x03, C | DC, 0xFE, N, false},
      {"subwf signed overflow", fda(SUBWF, r), 0x01, 0x80, 0, 0x7F, C | OV, false},
      {"subwf equal", fda(SUBWF, r), 0x10, 0x10, 0, 0x00, C | DC | Z, false},
      {"subwf borrow from the high nibble", fda(SUBWF, r), 0x01, 0x10, 0, 0x0F, C, false},
      {"subwfb takes the borrow", fda(SUBWFB, r), 0x03, 0x05, 0, 0x01, C | DC, false},
      {"subwfb borrow through", fda(SUBWFB, r), 0x05, 0x05, 0, 0xFF, N, false},
      {"subwfb borrow to zero", fda(SUBWFB, r), 0x04, 0x05, 0, 0x00, C | DC | Z, false},
      {"subwfb borrow overflows", fda(SUBWFB, r), 0x00, 0x80, 0, 0x7F, C | OV, false},
      {"subfwb W minus f", fda(SUBFWB, r), 0x10, 0x01, C, 0x0F, C, false},
      {"subfwb borrows", fda(SUBFWB, r), 0x01, 0x02, C, 0xFF, N, false},
      {"subfwb borrow in", fda(SUBFWB, r), 0x05, 0x05, 0, 0xFF, N, false},
      {"subfwb borrow in to zero", fda(SUBFWB, r), 0x05, 0x04, 0, 0x00, C | DC | Z, false},
      {"subfwb overflow", fda(SUBFWB, r), 0x7F, 0xFF, C, 0x80, DC | OV | N, false},
      {"subfwb into W", fda(SUBFWB, r, W), 0x09, 0x03, C, 0x06, C | DC, true},
      {"incf wraps", fda(INCF, r), 0, 0xFF, 0, 0x00, C | DC | Z, false},
      {"incf overflow", fda(INCF, r), 0, 0x7F, 0, 0x80, DC | OV | N, false},
      {"decf borrow", fda(DECF, r), 0, 0x00, C | DC | Z, 0xFF, N, false},
      {"decf overflow", fda(DECF, r), 0, 0x80, 0, 0x7F, C | OV, false},
      {"decf to zero", fda(DECF, r), 0, 0x01, 0, 0x00, C | DC | Z, false},
      {"negf one", fa(NEGF, r), 0, 0x01, C | Z, 0xFF, N, false},
      {"negf zero", fa(NEGF, r), 0, 0x00, 0, 0x00, C | DC | Z, false},
      {"negf most negative", fa(NEGF, r), 0, 0x80, 0, 0x80, DC | OV | N, false},
      {"negf low nibble zero", fa(NEGF, r), 0, 0x10, C, 0xF0, DC | N, false},
      {"comf keeps C DC OV", fda(COMF, r), 0, 0xFF, C | DC | OV | N, 0x00, C | DC | OV | Z, false},
      {"andwf zero keeps C", fda(ANDWF, r), 0xF0, 0x0F, C, 0x00, C | Z, false},
      {"iorwf negative", fda(IORWF, r), 0x80, 0x01, 0, 0x81, N, false},
      {"xorwf zero into W", fda(XORWF, r, W), 0xFF, 0xFF, 0, 0x00, Z, true},
      {"rlcf carry out", fda(RLCF, r), 0, 0x80, 0, 0x00, C | Z, false},
      {"rlcf carry in", fda(RLCF, r), 0, 0x40, C, 0x81, N, false},
      {"rlcf carry in and out", fda(RLCF, r, W), 0, 0x80, C | Z, 0x01, C, true},
      {"rrcf carry out", fda(RRCF, r), 0, 0x01, 0, 0x00, C | Z, false},
      {"rrcf carry in", fda(RRCF, r), 0, 0x02, C, 0x81, N, false},
      {"rrcf carry in and out", fda(RRCF, r, W), 0, 0x01, C, 0x80, C | N, true},
      {"rlncf leaves C", fda(RLNCF, r), 0, 0x81, C, 0x03, C, false},
      {"rrncf", fda(RRNCF, r), 0, 0x01, 0, 0x80, N, false},
      {"swapf sets no flag", fda(SWAPF, r), 0, 0x12, C | DC | Z | OV | N, 0x21, C | DC | Z | OV | N,
       false},
      {"movf to W", fda(MOVF, r, W), 0x55, 0x00, 0, 0x00, Z, true},
      {"movf to itself tests", fda(MOVF, r), 0x55, 0x90, Z, 0x90, N, false},
      {"clrf sets Z only", fa(CLRF, r), 0, 0x55, N, 0x00, N | Z, false},
      {"setf", fa(SETF, r), 0, 0x00, Z, 0xFF, Z, false},
      {"movwf", fa(MOVWF, r), 0xA5, 0x00, 0, 0xA5, 0, false},
      {"addlw", lit(ADDLW, 0x01), 0xFF, 0, 0, 0x00, C | DC | Z, true},
      {"sublw no borrow", lit(SUBLW, 0x05), 0x03, 0, 0, 0x02, C | DC, true},
      {"sublw borrow", lit(SUBLW, 0x03), 0x05, 0, 0, 0xFE, N, true},
      {"andlw", lit(ANDLW, 0x0F), 0xF0, 0, 0, 0x00, Z, true},
      {"iorlw", lit(IORLW, 0x80), 0x01, 0, 0, 0x81, N, true},
      {"xorlw", lit(XORLW, 0xFF), 0x0F, 0, 0, 0xF0, N, true},
      {"movlw sets no flag", lit(MOVLW, 0x42), 0, 0, C | DC | Z | OV | N, 0x42, C | DC | Z | OV | N,
       true},
      {"daw both nibbles", DAW, 0x9A, 0, 0, 0x00, C, true},
      {"daw high nibble from carry", DAW, 0x15, 0, C, 0x75, C, true},
      {"daw low nibble", DAW, 0x0F, 0, 0, 0x15, 0, true},
      {"daw low nibble from DC", DAW, 0x12, 0, DC, 0x18, DC, true},
      {"daw high nibble", DAW, 0xA0, 0, 0, 0x00, C, true},
      {"daw valid BCD unchanged", DAW, 0x99, 0, 0, 0x99, 0, true},
      {"daw both from DC and C", DAW, 0x00, 0, C | DC, 0x66, C | DC, true},
  };
  // Each case once as a single step and once in a run to the sleep, which
  // takes the run's fast path.
  for (const AluCase &c : cases)
    for (bool whole : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (whole ? ", run" : ", step"));
      // Each pass sets up the device again, so nothing carries over from the pass before. The
      // operands are poked after this call because it initialises and resets the simulation.
      start("18F2A64", Code() << c.word << SLEEP);
      poke("WREG", c.w);
      poke(FILE_REG, c.f);
      poke("STATUS", c.st);
      // The step stops right behind the instruction, while the run also executes the sleep. Both
      // are held to the same results, so the sleep must leave W, the file register and STATUS
      // alone.
      if (whole)
        EXPECT_EQ(run(), SimStop::Sleep);
      else
        steps(1);
      EXPECT_EQ(c.toW ? w() : peek(FILE_REG), c.result);
      // The operand that is not the destination must keep its value from before: the file register
      // when the result goes to W, and W otherwise. Writing the result to both places would pass
      // the check above but fail here.
      EXPECT_EQ(c.toW ? peek(FILE_REG) : w(), c.toW ? c.f : c.w) << "the other operand changed";
      EXPECT_EQ(status(), c.stAfter);
    }
}

// The operands are chosen so that a signed multiply would show: 0xFF * 0xFF is 0xFE01 unsigned but
// 1 signed, and 0x80 * 0x02 is 0x0100 unsigned but 0xFF00 signed.
TEST_F(Alu, MultiplyIsUnsignedAndLeavesTheFlags) {
  struct Case {
    uint16_t word;
    uint8_t w, f;
    uint16_t prod;
  } cases[] = {
      {fa(MULWF, FILE_REG), 0xFF, 0xFF, 0xFE01},
      {fa(MULWF, FILE_REG), 0x80, 0x02, 0x0100},
      {lit(MULLW, 0x10), 0x10, 0, 0x0100},
      {lit(MULLW, 0x00), 0xC3, 0, 0x0000},
  };
  for (const Case &c : cases) {
    start("18F2A64", Code() << c.word);
    poke("WREG", c.w);
    poke(FILE_REG, c.f);
    // Z starts clear and must stay so even in the row whose product is 0.
    poke("STATUS", C | N);
    steps(1);
    // The shift binds tighter than the |, so this is the low byte joined with the high byte moved
    // up by 8.
    EXPECT_EQ(peek("PRODL") | peek("PRODH") << 8, c.prod);
    EXPECT_EQ(w(), c.w);
    EXPECT_EQ(status(), C | N);
  }
}

// An instruction that sets flags and has STATUS as its destination only
// sets the flags; one that sets none writes STATUS like any register.
TEST_F(Alu, StatusAsDestination) {
  // The operand byte that reaches STATUS through the ACCESS operand, the same register that poke
  // and peek find by name.
  const uint8_t statusAccess = 0xD8;
  // stBefore is both the operand and the flags before. For comf, 0x00 becomes 0xFF, but only N
  // remains, since the flags win over the stored result. For addwf, 0x05 + 0xFB is 0x100, which
  // leaves C, DC and Z. The other three write their result: movwf of 0xFF keeps just the low five
  // bits, bsf adds Z beside C, and swapf turns 0x10 into 0x01.
  struct Case {
    const char *name;
    uint16_t word;
    uint8_t w, stBefore, stAfter;
  } cases[] = {
      {"comf STATUS: the flags of 0xFF", fda(COMF, statusAccess), 0, 0x00, N},
      {"addwf STATUS: the flags of 0x05 + 0xFB", fda(ADDWF, statusAccess), 0xFB, 0x05, C | DC | Z},
      {"movwf STATUS: five bits written", fa(MOVWF, statusAccess), 0xFF, 0x00, 0x1F},
      {"bsf STATUS, Z", fba(BSF, statusAccess, 2), 0, C, C | Z},
      {"swapf STATUS", fda(SWAPF, statusAccess), 0, 0x10, 0x01},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One step is taken and no run, so the program needs no sleep at its end.
    start("18F2A64", Code() << c.word);
    poke("WREG", c.w);
    poke("STATUS", c.stBefore);
    steps(1);
    EXPECT_EQ(status(), c.stAfter);
  }
}

}  // namespace
