// Control flow: compare-and-skip, decrement/increment-skip and bit tests
// over one- and two-word instructions, branch ranges and conditions, calls
// and returns with the fast register stack, the stack registers, computed
// jumps through PCL, table reads, and the cycle counts of each.
#include "encode.h"

using namespace enc;

namespace {

// DC is left out because no conditional branch tests it.
constexpr uint8_t C = 0x01, Z = 0x04, OV = 0x08, N = 0x10;
constexpr uint8_t R = 0x20;  // file register used by the cases

class Control : public SimFixture {};

TEST_F(Control, SkipsOverOneAndTwoWordInstructions) {
  // The compares set the file register against W as unsigned numbers: 0x80 counts as greater than
  // 0x7F, though it would be smaller if signed. The instructions that count store the new value
  // whether or not they skip, so fAfter differs from f in their rows.
  struct Case {
    const char *name;
    uint16_t word;
    uint8_t w, f;
    bool skips;
    uint8_t fAfter;
  } cases[] = {
      {"cpfseq equal", fa(CPFSEQ, R), 0x42, 0x42, true, 0x42},
      {"cpfseq different", fa(CPFSEQ, R), 0x42, 0x43, false, 0x43},
      {"cpfsgt unsigned greater", fa(CPFSGT, R), 0x7F, 0x80, true, 0x80},
      {"cpfsgt smaller", fa(CPFSGT, R), 0x80, 0x7F, false, 0x7F},
      {"cpfsgt equal", fa(CPFSGT, R), 0x10, 0x10, false, 0x10},
      {"cpfslt smaller", fa(CPFSLT, R), 0x80, 0x7F, true, 0x7F},
      {"cpfslt equal", fa(CPFSLT, R), 0x10, 0x10, false, 0x10},
      {"tstfsz zero", fa(TSTFSZ, R), 0, 0x00, true, 0x00},
      {"tstfsz not zero", fa(TSTFSZ, R), 0, 0x01, false, 0x01},
      {"decfsz reaches zero", fda(DECFSZ, R), 0, 0x01, true, 0x00},
      {"decfsz not yet", fda(DECFSZ, R), 0, 0x02, false, 0x01},
      {"decfsz wraps", fda(DECFSZ, R), 0, 0x00, false, 0xFF},
      {"dcfsnz not zero", fda(DCFSNZ, R), 0, 0x02, true, 0x01},
      {"dcfsnz zero", fda(DCFSNZ, R), 0, 0x01, false, 0x00},
      {"incfsz wraps to zero", fda(INCFSZ, R), 0, 0xFF, true, 0x00},
      {"incfsz not zero", fda(INCFSZ, R), 0, 0x00, false, 0x01},
      {"infsnz not zero", fda(INFSNZ, R), 0, 0x00, true, 0x01},
      {"infsnz zero", fda(INFSNZ, R), 0, 0xFF, false, 0x00},
      {"btfsc clear", fba(BTFSC, R, 3), 0, 0xF7, true, 0xF7},
      {"btfsc set", fba(BTFSC, R, 3), 0, 0x08, false, 0x08},
      {"btfss set", fba(BTFSS, R, 7), 0, 0x80, true, 0x80},
      {"btfss clear", fba(BTFSS, R, 7), 0, 0x7F, false, 0x7F},
  };
  const std::vector<uint16_t> oneWord = {lit(MOVLW, 0x99)};
  // A skip must pass over both words of this instruction. Landing on its second word would leave
  // the PC at 4 instead of 6.
  const std::vector<uint16_t> twoWords = movff(0x030, 0x031);
  for (const Case &c : cases) {
    for (const std::vector<uint16_t> *next : {&oneWord, &twoWords}) {
      SCOPED_TRACE(std::string(c.name) + (next == &oneWord ? ", one word" : ", two words"));
      start("18F2A64", Code() << c.word << *next << SLEEP);
      poke("WREG", c.w);
      poke(R, c.f);
      // Starting from clear flags, any flag that a skip instruction sets shows up below, such as Z
      // when decfsz reaches zero.
      poke("STATUS", 0);
      steps(1);
      const uint32_t words = uint32_t(next->size());
      // The PC counts bytes, so a skip lands at 2 + 2 = 4 over one word and 2 + 4 = 6 over two.
      EXPECT_EQ(sim.s_pc, c.skips ? 2 + 2 * words : 2u);
      // Every word skipped costs one cycle on top of the instruction's own, so a skip takes 2 or 3
      // cycles.
      EXPECT_EQ(sim.s_cycles, c.skips ? 1 + words : 1u);
      EXPECT_EQ(peek(R), c.fAfter);
      EXPECT_EQ(status(), 0) << "skips set no flag";
      if (!c.skips) {
        // Without a skip the following instruction must run as a whole, which moves the PC past
        // all its words.
        steps(1);
        EXPECT_EQ(sim.s_pc, 2 + 2 * words) << "the next instruction runs";
      }
    }
  }
}

TEST_F(Control, BranchRangesAndConditions) {
  // The target is the address after the branch plus two bytes for each word of offset: bra(-1024)
  // at 0x1000 goes to 0x1002 - 0x800 = 0x802. In the rows from bc to bnn either the tested flag
  // alone is set or just the other three, so a test of the wrong bit fails.
  struct Case {
    const char *name;
    uint16_t word;
    uint32_t at;
    uint8_t st;
    uint32_t target;
    uint64_t cycles;
  } cases[] = {
      {"bra farthest forward", bra(1023), 0x1000, 0, 0x1000 + 2 + 2046, 2},
      {"bra farthest back", bra(-1024), 0x1000, 0, 0x1000 + 2 - 2048, 2},
      {"rcall back", rcall(-3), 0x100, 0, 0x100 + 2 - 6, 2},
      {"bz taken, farthest forward", bcond(BZ, 127), 0x100, Z, 0x100 + 2 + 254, 2},
      {"bz not taken", bcond(BZ, 127), 0x100, 0, 0x102, 1},
      {"bnz taken, farthest back", bcond(BNZ, -128), 0x400, 0, 0x400 + 2 - 256, 2},
      {"bnz not taken", bcond(BNZ, -128), 0x400, Z, 0x402, 1},
      {"bc taken", bcond(BC, 4), 0x100, C, 0x10A, 2},
      {"bc not taken", bcond(BC, 4), 0x100, Z | OV | N, 0x102, 1},
      {"bnc taken", bcond(BNC, 4), 0x100, Z | OV | N, 0x10A, 2},
      {"bnc not taken", bcond(BNC, 4), 0x100, C, 0x102, 1},
      {"bov taken", bcond(BOV, 4), 0x100, OV, 0x10A, 2},
      {"bov not taken", bcond(BOV, 4), 0x100, C | Z | N, 0x102, 1},
      {"bnov taken", bcond(BNOV, 4), 0x100, C | Z | N, 0x10A, 2},
      {"bnov not taken", bcond(BNOV, 4), 0x100, OV, 0x102, 1},
      {"bn taken", bcond(BN, 4), 0x100, N, 0x10A, 2},
      {"bn not taken", bcond(BN, 4), 0x100, C | Z | OV, 0x102, 1},
      {"bnn taken", bcond(BNN, 4), 0x100, C | Z | OV, 0x10A, 2},
      {"bnn not taken", bcond(BNN, 4), 0x100, N, 0x102, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    device("18F2A64");
    load(Code() << c.word, c.at);
    // The PC is set after load, since load resets the simulation.
    sim.s_pc = c.at;
    poke("STATUS", c.st);
    steps(1);
    EXPECT_EQ(sim.s_pc, c.target);
    EXPECT_EQ(sim.s_cycles, c.cycles);
  }
}

TEST_F(Control, GotoReachesAllOfProgramMemory) {
  device("18F4X128");
  // The target is split by its word address 0xFFFE: 0xFE goes into the first word and 0xFF into
  // the second. Nothing is loaded at the target because only the jump is executed.
  load(Code() << goto_(0x1FFFC));
  steps(1);
  EXPECT_EQ(sim.s_pc, 0x1FFFCu);
  EXPECT_EQ(sim.s_cycles, 2u);
}

TEST_F(Control, CallAndReturnWithTheFastRegisterStack) {
  // 0x00: movlw 0x11; movlb 2; call sub, fast; sleep
  // sub:  movlw 0x99; movlb 5; bsf STATUS, Z; return fast
  Code main;
  // The call takes the bytes 0x04 to 0x07, so the sleep it returns to is at 0x08.
  main << lit(MOVLW, 0x11) << lit(MOVLB, 2) << call(0x100, true) << SLEEP;
  start("18F2A64", main);
  // The subroutine is put in with sim_loadWords directly, which adds it beside the main code
  // already loaded.
  sim_loadWords(sim, 0x100, {lit(MOVLW, 0x99), lit(MOVLB, 5), fba(BSF, 0xD8, 2), ret(true)});
  // With only C set at the call, the Z that the subroutine sets must be gone after the fast
  // return.
  poke("STATUS", C);
  steps(3);
  EXPECT_EQ(sim.s_pc, 0x100u);
  EXPECT_EQ(peek("STKPTR"), 1);
  EXPECT_EQ(peek("TOSL"), 0x08);  // the word after the two-word call
  EXPECT_EQ(peek("TOSH"), 0x00);
  // Three instructions change W, BSR and STATUS, then the return has to bring back the values from
  // the moment of the call: 0x11, 2 and C.
  steps(4);
  EXPECT_EQ(sim.s_pc, 0x08u);
  EXPECT_EQ(w(), 0x11);
  EXPECT_EQ(peek("BSR"), 2);
  EXPECT_EQ(status(), C);
  EXPECT_EQ(peek("STKPTR"), 0);
  EXPECT_EQ(sim.s_cycles, 1 + 1 + 2 + 1 + 1 + 1 + 2u);
}

TEST_F(Control, PlainReturnKeepsWhatTheCalleeLeft) {
  Code main;
  main << lit(MOVLW, 0x11) << call(0x100) << SLEEP;
  start("18F2A64", main);
  sim_loadWords(sim, 0x100, {lit(MOVLW, 0x99), ret(false)});
  EXPECT_EQ(run(), SimStop::Sleep);
  // The counterpart of the fast return: W holds the 0x99 of the subroutine, not the 0x11 from
  // before the call.
  EXPECT_EQ(w(), 0x99);
}

TEST_F(Control, RcallAndRetlw) {
  // 0x00: rcall +2; sleep; nop; retlw 0x5A (at 0x06)
  start("18F2A64", Code() << rcall(2) << SLEEP << NOP << lit(RETLW, 0x5A));
  EXPECT_EQ(run(), SimStop::Sleep);
  EXPECT_EQ(w(), 0x5A);
  // The stop address is that of the sleep itself, not of the word after it.
  EXPECT_EQ(sim.s_stopPc, 0x02u);
  EXPECT_EQ(sim.s_cycles, 2 + 2 + 1u);
}

TEST_F(Control, StackRegistersRedirectAReturn) {
  // push; TOS := 0x012340; return  -> continues at 0x012340
  device("18F4X128");
  Code c;
  // The push stores the address of the next instruction, 0x02. The three pairs of movlw and movwf
  // then replace it byte by byte, low byte first, through the top-of-stack registers at 0xFD to
  // 0xFF.
  c << PUSH << lit(MOVLW, 0x40) << fa(MOVWF, 0xFD) << lit(MOVLW, 0x23) << fa(MOVWF, 0xFE)
    << lit(MOVLW, 0x01) << fa(MOVWF, 0xFF) << ret();
  load(c);
  steps(1);
  EXPECT_EQ(peek("STKPTR"), 1);
  EXPECT_EQ(peek("TOSL"), 0x02);
  steps(7);
  EXPECT_EQ(sim.s_pc, 0x012340u);
  EXPECT_EQ(peek("STKPTR"), 0);
}

TEST_F(Control, PopDropsTheTopOfStack) {
  // rcall +1; sleep; pop; return  -> the return finds the stack empty
  start("18F2A64", Code() << rcall(1) << SLEEP << POP << ret());
  // The rcall goes to the pop at 0x04, which discards the return address 0x02. If the pop did
  // nothing, the return would go back to the sleep and the run would end with Sleep instead.
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  EXPECT_EQ(sim.s_stopPc, 0x06u);
}

TEST_F(Control, StkptrWrites) {
  // An offset of -1 word leads back to the rcall itself, so each step pushes one more return
  // address, 0x02 every time.
  start("18F2A64", Code() << rcall(-1));
  steps(3);
  EXPECT_EQ(peek("STKPTR"), 3);
  // Lowering the pointer drops the two upper entries; the top-of-stack registers then show the
  // first one.
  poke("STKPTR", 1);
  EXPECT_EQ(peek("STKPTR"), 1);
  EXPECT_EQ(peek("TOSL"), 0x02);
}

TEST_F(Control, CallwJumpsThroughPclatAndW) {
  device("18F4X128");
  load(Code() << lit(MOVLW, 0x01) << fa(MOVWF, 0xFB) << lit(MOVLW, 0x02) << fa(MOVWF, 0xFA)
              << lit(MOVLW, 0x34) << CALLW);
  steps(6);
  // The jump address is put together from PCLATU 0x01, PCLATH 0x02 and W 0x34. The callw stands at
  // 0x0A after five one-word instructions, so the return address is 0x0C.
  EXPECT_EQ(sim.s_pc, 0x010234u);
  EXPECT_EQ(peek("TOSL"), 0x0C);
  EXPECT_EQ(sim.s_cycles, 5 + 2u);
}

TEST_F(Control, ComputedJumpThroughPcl) {
  // PCLATH := 2; W := 0x40; movwf PCL -> 0x0240, in 2 cycles
  start("18F2A64",
        Code() << lit(MOVLW, 0x02) << fa(MOVWF, 0xFA) << lit(MOVLW, 0x41) << fa(MOVWF, 0xF9));
  steps(4);
  // W holds the odd value 0x41. Writing it to PCL takes the upper byte from PCLATH and clears bit
  // 0, which gives 0x0240.
  EXPECT_EQ(sim.s_pc, 0x0240u) << "bit 0 of the PC stays clear";
  EXPECT_EQ(sim.s_cycles, 3 + 2u);
}

TEST_F(Control, ReadingPclLatchesTheUpperBytes) {
  device("18F4X128");
  load(Code() << fda(MOVF, 0xF9, W), 0x012346);
  sim.s_pc = 0x012346;
  steps(1);
  // PCL reads as the low byte of the next instruction's address: the movf is at 0x012346, so W
  // gets 0x48. The same read copies the two upper bytes into PCLATH and PCLATU.
  EXPECT_EQ(w(), 0x48);
  EXPECT_EQ(peek("PCLATH"), 0x23);
  EXPECT_EQ(peek("PCLATU"), 0x01);
}

TEST_F(Control, AddwfPclIsAJumpTable) {
  // W := 4; addwf PCL, f; retlw 1; retlw 2; retlw 3 -> 3 (the third entry)
  Code c;
  // The addwf at 0x02 sees PCL as 0x04, the address of the first entry, and 4 + 4 = 8 is the
  // third. W must therefore be twice the index, as each entry takes two bytes.
  c << lit(MOVLW, 4) << fda(ADDWF, 0xF9) << lit(RETLW, 1) << lit(RETLW, 2) << lit(RETLW, 3);
  start("18F2A64", c);
  // No call was made, so the retlw finds the stack empty and ends the run, but it still loads W.
  EXPECT_EQ(run(), SimStop::ReturnFromTop);
  EXPECT_EQ(w(), 3);
  EXPECT_EQ(sim.s_cycles, 1 + 2 + 2u);
}

TEST_F(Control, TableReads) {
  struct Case {
    uint16_t word;
    uint32_t ptr;
    uint8_t tablat;
    uint32_t ptrAfter;
  } cases[] = {
      {TBLRD, 0x401, 0x22, 0x401},
      {TBLRD_POSTINC, 0x401, 0x22, 0x402},
      {TBLRD_POSTDEC, 0x401, 0x22, 0x400},
      {TBLRD_PREINC, 0x401, 0x33, 0x402},
      {TBLRD_POSTINC, 0x300006, 0x9F, 0x300007},  // configuration byte
      {TBLRD, 0x1FFFF0, 0x00, 0x1FFFF0},          // nothing there
  };
  for (const Case &c : cases) {
    start("18F2A64", Code() << c.word);
    // Words are stored low byte first: 0x11 at 0x400, 0x22 at 0x401 and 0x33 at 0x402. The
    // pre-increment row therefore reads 0x33, while the post-increment row reads 0x22 from the old
    // address.
    sim_loadWords(sim, 0x400, {0x2211, 0x4433});
    // This address is outside program memory and is kept in a store of its own, so the byte is set
    // there directly.
    sim.s_otherMem[0x300006] = 0x9F;
    poke("TBLPTRL", uint8_t(c.ptr));
    poke("TBLPTRH", uint8_t(c.ptr >> 8));
    poke("TBLPTRU", uint8_t(c.ptr >> 16));
    steps(1);
    EXPECT_EQ(peek("TABLAT"), c.tablat);
    EXPECT_EQ(peek("TBLPTRL") | peek("TBLPTRH") << 8 | uint32_t(peek("TBLPTRU")) << 16, c.ptrAfter);
    EXPECT_EQ(sim.s_cycles, 2u);
  }
}

// A table write moves TBLPTR as a read does and leaves TABLAT and program
// memory alone (the write sequence that programs the holding registers
// into memory is not modelled).
TEST_F(Control, TableWritesMoveThePointer) {
  // The low two bits choose how the pointer moves, in the same order as for the reads: not at all,
  // up after, down after, up before. Forms 1 and 3 both end at 0x401, as they differ only in when
  // the step is made.
  struct Case {
    uint16_t word;
    uint32_t ptrAfter;
  } cases[] = {
      {TBLWT, 0x400},
      {TBLWT | 1, 0x401},
      {TBLWT | 2, 0x3FF},
      {TBLWT | 3, 0x401},
  };
  for (const Case &c : cases) {
    start("18F2A64", Code() << c.word);
    sim_loadWords(sim, 0x400, {0x2211});
    poke("TBLPTRH", 0x04);
    // TABLAT differs from the 0x11 in memory, so a copy in either direction would be seen.
    poke("TABLAT", 0x77);
    steps(1);
    EXPECT_EQ(peek("TBLPTRL") | peek("TBLPTRH") << 8 | uint32_t(peek("TBLPTRU")) << 16, c.ptrAfter);
    EXPECT_EQ(peek("TABLAT"), 0x77);
    EXPECT_EQ(sim_readProg(sim, 0x400), 0x11);
    EXPECT_EQ(sim.s_cycles, 2u);
  }
}

TEST_F(Control, CycleCounts) {
  // Some rows depend on addresses. In the call row the return is at 0x06 and goes back to the
  // sleep at 0x04: 2 + 2 + 1 cycles. In the PCL row W is 6, which jumps over the nop: 1 + 2 + 1.
  // In the row with both branches clrf sets Z, so bnz falls through and bz is taken: 1 + 1 + 2 +
  // 1.
  struct Case {
    const char *name;
    const char *chip;
    std::vector<uint16_t> words;
    uint64_t cycles;     // up to and including the final sleep
    bool xinst = false;  // the extended set on
  } cases[] = {
      {"one-word instructions", "18F2A64", {lit(MOVLW, 1), fa(MOVWF, R), SLEEP}, 3},
      {"movff", "18F2A64", {0xC020, 0xF021, SLEEP}, 3},
      {"lfsr", "18F2A64", {0xEE01, 0xF023, SLEEP}, 3},
      {"goto", "18F2A64", {0xEF02, 0xF000, SLEEP}, 3},
      {"movffl", "18F4X128", {0x0060, 0xF000, 0xF021, SLEEP}, 4},
      {"nop and clrwdt", "18F2A64", {NOP, CLRWDT, SLEEP}, 3},
      {"movsfl", "18F4X128", {0x0002, 0xF000, 0xF021, SLEEP}, 4, true},
      {"movsf and movss", "18F2A64", {0xEB01, 0xF021, 0xEB81, 0xF002, SLEEP}, 5, true},
      // setf, then btfss on the bit it set skips what follows
      {"skip over one word", "18F2A64", {fa(SETF, R), fba(BTFSS, R, 0), NOP, SLEEP}, 4},
      {"skip over two words", "18F2A64", {fa(SETF, R), fba(BTFSS, R, 0), 0xC020, 0xF021, SLEEP}, 5},
      {"skip over movffl",
       "18F4X128",
       {fa(SETF, R), fba(BTFSS, R, 0), 0x0060, 0xF000, 0xF021, SLEEP},
       6},
      {"no skip", "18F2A64", {fa(CLRF, R), fba(BTFSS, R, 0), NOP, SLEEP}, 4},
      {"branch taken and not", "18F2A64", {fa(CLRF, R), bcond(BNZ, 0), bcond(BZ, 0), SLEEP}, 5},
      {"bra", "18F2A64", {bra(0), SLEEP}, 3},
      {"call and return", "18F2A64", {0xEC03, 0xF000, SLEEP, RETURN}, 5},
      {"rcall and retlw", "18F2A64", {rcall(1), SLEEP, lit(RETLW, 1)}, 5},
      {"write to PCL", "18F2A64", {lit(MOVLW, 6), fa(MOVWF, 0xF9), NOP, SLEEP}, 4},
      {"table read", "18F2A64", {TBLRD_POSTINC, SLEEP}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    device(c.chip);
    // The switch is set after device has initialised the simulation and before load resets it, the
    // same order as in startExtended.
    sim.s_xinstSet = c.xinst;
    load(Code() << c.words);
    EXPECT_EQ(run(), SimStop::Sleep);
    EXPECT_EQ(sim.s_cycles, c.cycles);
  }
}

}  // namespace
