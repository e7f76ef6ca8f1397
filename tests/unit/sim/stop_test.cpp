// How a run ends: the normal ends (sleep, an endless loop, a return from
// the top), the faults with the address and word they report, and the
// cycle limit.
#include "encode.h"

#include <sstream>

using namespace enc;

namespace {

// Loads short instruction sequences into the simulator, runs them and compares the stop that run()
// returns, the text sim_stopText makes of it and the cycles counted. Registers and scheduled
// requests are set between start() and run(), so that a program meets them from its first
// instruction. Further tests cover the cycle limit, a run taken up again after a sleep and the
// trace output. The disassembly test runs nothing: it loads words at 0x100 and reads their text
// back.
class Stops : public SimFixture {};

TEST_F(Stops, EveryWayARunEnds) {
  struct Case {
    const char *name;
    const char *chip;
    std::vector<uint16_t> words;
    // Poked into STATUS before the run. 0x04 is the zero flag, which makes the bz to itself an
    // endless loop; with 0 the same words fall through to the sleep.
    uint8_t status;
    SimStop stop;
    const char *text;
    // Counts completed instructions and leaves out one that faults: the rcall to itself succeeds
    // 31 times at 2 cycles, giving 62, and the 32nd adds nothing. Erased memory ends at 0x8000
    // bytes, which is 0x4000 nops of one cycle.
    uint64_t cycles;
  } cases[] = {
      {"sleep", "18F2A64", {NOP, SLEEP}, 0, SimStop::Sleep, "sleep at 0x000002", 2},
      {"bra to itself",
       "18F2A64",
       {NOP, bra(-1)},
       0,
       SimStop::SelfLoop,
       "endless loop at 0x000002",
       3},
      {"goto to itself",
       "18F2A64",
       {0xEF00, 0xF000},
       0,
       SimStop::SelfLoop,
       "endless loop at 0x000000",
       2},
      {"bz to itself, taken",
       "18F2A64",
       {bcond(BZ, -1), SLEEP},
       0x04,
       SimStop::SelfLoop,
       "endless loop at 0x000000",
       2},
      {"bz to itself, not taken",
       "18F2A64",
       {bcond(BZ, -1), SLEEP},
       0,
       SimStop::Sleep,
       "sleep at 0x000002",
       2},
      {"return from the top",
       "18F2A64",
       {NOP, ret()},
       0,
       SimStop::ReturnFromTop,
       "return with empty stack at 0x000002",
       3},
      {"reset instruction",
       "18F2A64",
       {RESET},
       0,
       SimStop::ResetInstr,
       "reset instruction at 0x000000",
       1},
      {"stack overflow",
       "18F2A64",
       {rcall(-1)},
       0,
       SimStop::StackOverflow,
       "return stack overflow (31 levels in use) pushing 0x000002 at 0x000000",
       62},
      {"stack underflow",
       "18F2A64",
       {POP},
       0,
       SimStop::StackUnderflow,
       "return stack underflow: pop with the stack empty at 0x000000",
       0},
      {"word that is no instruction",
       "18F2A64",
       {NOP, 0x0015},
       0,
       SimStop::BadInstruction,
       "invalid instruction 0x0015 at 0x000002",
       1},
      {"erased memory runs as nop to the end",
       "18F1A32",
       {},
       0,
       SimStop::PcOutOfRange,
       "execution outside program memory at 0x008000",
       0x4000},
      {"debug word",
       "18F2A64",
       {DBOUT},
       0,
       SimStop::Unsupported,
       "unsupported instruction dbout (0x0071) at 0x000000",
       0},
      {"halt",
       "18F2A64",
       {HALT},
       0,
       SimStop::Unsupported,
       "unsupported instruction halt (0x0001) at 0x000000",
       0},
      {"extended instruction in standard mode",
       "18F2A64",
       {lit(PUSHL, 7)},
       0,
       SimStop::NeedsExtended,
       "extended instruction pushl (0xEA07) in standard mode at 0x000000",
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start(c.chip, Code() << c.words);
    poke("STATUS", c.status);
    EXPECT_EQ(run(), c.stop);
    EXPECT_EQ(sim_stopText(sim), c.text);
    EXPECT_EQ(sim.s_cycles, c.cycles);
    // A reset instruction is not a normal end, although it completes and its cycle is counted.
    bool normal =
        c.stop == SimStop::Sleep || c.stop == SimStop::SelfLoop || c.stop == SimStop::ReturnFromTop;
    EXPECT_EQ(sim_stoppedNormally(c.stop), normal);
  }
}

TEST_F(Stops, StackOverflowSetsStkful) {
  start("18F2A64", Code() << rcall(-1));
  EXPECT_EQ(run(), SimStop::StackOverflow);
  // The full flag 0x80 stands beside the depth in the low bits, so the register reads 0x9F.
  EXPECT_EQ(peek("STKPTR"), 0x80 | 31);
  EXPECT_EQ(sim.s_pc, 0u) << "the faulting call has not run";
}

TEST_F(Stops, RetlwFromTheTopLeavesItsValue) {
  start("18F2A64", Code() << lit(RETLW, 0x2A));
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  // The value reaches W even though the return finds the stack empty.
  EXPECT_EQ(w(), 0x2A);
}

TEST_F(Stops, CycleLimit) {
  // incf 0x20; bra -2: counts for ever
  start("18F2A64", Code() << fda(INCF, 0x20) << bra(-2));
  // The count must start from 0, as the check below reads it as the number of passes.
  poke(0x20, 0);
  EXPECT_EQ(run(300), SimStop::Timeout);
  // One pass takes 3 cycles, 1 for incf and 2 for bra, so 300 cycles are exactly 100 passes and
  // the stop falls on address 0.
  EXPECT_EQ(sim.s_cycles, 300u);
  EXPECT_EQ(peek(0x20), 100);
  EXPECT_EQ(sim_stopText(sim), "cycle limit reached at 0x000000");
  EXPECT_FALSE(sim_stoppedNormally(SimStop::Timeout));
}

TEST_F(Stops, AnEndlessLoopWaitsForARequestToCome) {
  start("18F2A64", Code() << bra(-1));
  sim_raiseAt(sim, 1000, 0xF00, 0);
  EXPECT_EQ(run(), SimStop::SelfLoop);
  // While a request is still to come, the loop is not taken as endless. The 2-cycle bra reaches
  // cycle 1000 after 500 passes; the request changes nothing in the program, and one more pass
  // ends the run at 1002.
  EXPECT_EQ(sim.s_cycles, 1002u);
  // A request beyond the limit: the wait times out.
  start("18F2A64", Code() << bra(-1));
  sim_raiseAt(sim, 1000, 0xF00, 0);
  EXPECT_EQ(run(500), SimStop::Timeout);
}

TEST_F(Stops, RunningOnAfterASleep) {
  start("18F2A64", Code() << SLEEP << lit(MOVLW, 3) << SLEEP);
  EXPECT_EQ(run(), SimStop::Sleep);
  // The second run goes on behind the first sleep without a reset: movlw at 2, then the sleep at
  // 4.
  EXPECT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(w(), 3);
  EXPECT_EQ(sim.s_stopPc, 4u);
}

TEST_F(Stops, TraceLines) {
  std::ostringstream out;
  start("18F2A64", Code() << lit(MOVLW, 0x05) << fda(ADDWF, 0x20, F, BANKED) << SLEEP);
  sim.s_trace = &out;
  // 0x05 + 0xFB is 0x100: the stored byte is 0 with a carry out of both digits, so Z, DC and C
  // give STATUS 07. The trace shows the cycle count before an instruction, but W and STATUS after
  // it.
  poke(0x20, 0xFB);
  poke("STATUS", 0);
  run();
  EXPECT_EQ(out.str(),
            "         0 000000 0E05  movlw 0x05                   W=05 STATUS=00\n"
            "         1 000002 2720  addwf 0x20, f, b             W=05 STATUS=07\n"
            "         2 000004 0003  sleep                        W=05 STATUS=07\n");
}

// Branch targets count words from the following instruction: at 0x100, an offset of -1 gives 0x102
// - 2 = 0x100 and 2 gives 0x106. A goto holds a word address, so 0xEF1A 0xF009 is 0x91A * 2 =
// 0x1234.
TEST_F(Stops, Disassembly) {
  struct Case {
    std::vector<uint16_t> words;
    const char *text;
  } cases[] = {
      {{fda(SUBWF, 0x31, W)}, "subwf 0x31, w, a"},
      {{fba(BTFSS, 0x80, 7, BANKED)}, "btfss 0x80, 7, b"},
      {{bra(-1)}, "bra 0x000100"},
      {{bcond(BNZ, 2)}, "bnz 0x000106"},
      {call(0x1234, true), "call 0x001234, f"},
      {goto_(0xFFFE), "goto 0x00FFFE"},
      {lfsr(1, 0xABC), "lfsr 1, 0xABC"},
      {movff(0x12, 0xFE8), "movff 0x012, 0xFE8"},
      {{ret(true)}, "return f"},
      {{TBLRD_PREINC}, "tblrd+*"},
      {{0x0015}, "(invalid 0x0015)"},
      // Words the assembler's own tests give for its edge cases.
      {{0xEF1A, 0xF009}, "goto 0x001234"},
      {{0xE101}, "bnz 0x000104"},
      {{0xC123, 0xF456}, "movff 0x123, 0x456"},
  };
  device("18F2A64");
  for (const Case &c : cases) {
    sim_loadWords(sim, 0x100, c.words);
    EXPECT_EQ(sim_disassemble(sim, 0x100), c.text);
  }
  // In extended mode access operands below 0x60 are FSR2 offsets.
  sim.s_xinstSet = true;
  sim_reset(sim);
  const Case extended[] = {
      {{fda(ADDWF, 0x05)}, "addwf [0x05], f"},
      {{fda(ADDWF, 0x60)}, "addwf 0x60, f, a"},
      {movsf(3, 0x123), "movsf [0x03], 0x123"},
      {movss(1, 2), "movss [0x01], [0x02]"},
  };
  for (const Case &c : extended) {
    sim_loadWords(sim, 0x100, c.words);
    EXPECT_EQ(sim_disassemble(sim, 0x100), c.text);
  }
  // Extended data memory: three-word movffl, lfsr with 4 + 10 bits.
  device("18F4X128");
  // The high 4 bits come from the first word and the low 10 from the second. For movffl, 4 << 10
  // is 0x1000 and 0x8D0 >> 2 is 0x234, together 0x1234; for the last lfsr, 0xC00 + 0x3FF is 0xFFF.
  const Case extendedData[] = {
      {{0x0064, 0xF8D0, 0xF456}, "movffl 0x1234, 0x0456"},
      {{0xEE20, 0xF3A0}, "lfsr 2, 0x3A0"},
      {{0xEE03, 0xF3FF}, "lfsr 0, 0xFFF"},
  };
  for (const Case &c : extendedData) {
    sim_loadWords(sim, 0x100, c.words);
    EXPECT_EQ(sim_disassemble(sim, 0x100), c.text);
  }
}

}  // namespace
