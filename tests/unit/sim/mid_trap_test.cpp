// The faults of programs the baseline and mid-range hardware would not run
// as written, on each core: an access of an unimplemented data address
// (direct, banked, through an FSR), a return-stack overflow or underflow, a
// fetch outside program memory, an instruction word that decodes to
// nothing, an unsupported instruction.  The faulting instruction does not
// complete: the PC stays on it, its cycles are not counted, it stores no
// result, and the stop names the address.
#include "midencode.h"

using namespace menc;

namespace {

// Each row is one program with the stop it must end in: check() loads the words, steps the core to
// its stop and compares the state with the last four fields. The tables fill the fields by
// position, so a field added or moved here must be followed in every row.
struct TrapCase {
  const char *name;
  const char *chip;
  // An empty value, written {} in the rows, keeps the core of the built-in device; a set value
  // makes check() go through deviceAs().
  std::optional<MidArch> arch;  // the device under another core
  std::vector<uint16_t> words;  // loaded at 0
  // For a fetch outside program memory this is the address fetched, not that of the jump: a goto
  // 0x400 at word 0 expects 0x400.
  uint32_t pc;                  // of the faulting instruction
  SimStop stop;
  // The data address for a bad read or write and the unpushed return address for a stack overflow;
  // the rows for the other stops expect 0.
  uint32_t addr;  // the address the stop names
  const char *text;
};

class MidTraps : public MidFixture {
 protected:
  // Steps one instruction at a time instead of calling run(), because the cycle count just ahead
  // of the faulting instruction is needed for comparison.
  void check(const TrapCase &c) {
    SCOPED_TRACE(c.name);
    if (c.arch)
      deviceAs(c.chip, *c.arch);
    else
      device(c.chip);
    // load() also resets the core, so it has to come after the device is chosen and before the
    // first step.
    load(c.words);
    // Taken again ahead of each step, so after the loop it holds the count without the faulting
    // instruction. With a one-cycle bsf at 0 and a fault at 1, the second pass stores 1 and the
    // count must still be 1.
    uint64_t before;
    SimStop got;
    // The cycle limit ends a program that fails to trap; got is then SimStop::None and the first
    // expectation below reports it.
    do {
      before = sim.m_cycles;
      got = mid_step(sim);
    } while (got == SimStop::None && sim.m_cycles < 10000);
    EXPECT_EQ(got, c.stop);
    EXPECT_EQ(sim.m_stopPc, c.pc);
    EXPECT_EQ(sim.m_pc, c.pc) << "the faulting instruction has not run";
    EXPECT_EQ(sim.m_cycles, before) << "its cycles are not counted";
    EXPECT_EQ(sim.m_stopAddr, c.addr);
    EXPECT_EQ(mid_stopText(sim), c.text);
    EXPECT_FALSE(sim_stoppedNormally(got));
  }
};

// Covers direct, banked and indirect accesses. An instruction that reads its operand before
// writing it, such as bsf or incf, must stop as BadRead, while movwf and clrf stop as BadWrite.
TEST_F(MidTraps, UnimplementedDataAddresses) {
  // A banked address is the bank times the bank size plus the offset, with 0x80 bytes a bank on
  // the 14-bit cores and 0x20 on the 12-bit ones: movlb 31 with 0x0C gives 0xF80 + 0x0C = 0xF8C,
  // and bank 2 with 0x10 on KOR12E gives 0x50. Indirect rows name the FSR address after a
  // pre-increment, so 0x1000 with mode 0 gives 0x1001.
  const TrapCase cases[] = {
      {"16F84A: the gap after RAM",
       "16F84A",
       {},
       {w14::fd(MOVF, 0x50, W)},
       0,
       SimStop::BadRead,
       0x050,
       "read of unimplemented data address 0x050 at 0x0000"},
      {"16F84A: RP1 selects a bank it does not have",
       "16F84A",
       {},
       {w14::bsf(MR_STATUS, 6), w14::movwf(0x20)},
       1,
       SimStop::BadWrite,
       0x120,
       "write to unimplemented data address 0x120 at 0x0001"},
      {"16F84A: IRP reaches beyond the banks",
       "16F84A",
       {},
       {w14::bsf(MR_STATUS, 7), w14::movlw(0x20), w14::movwf(MR_FSR), w14::fd(MOVF, MR_INDF, W)},
       3,
       SimStop::BadRead,
       0x120,
       "read of unimplemented data address 0x120 at 0x0003"},
      {"16F2A08: a bank 1 hole",
       "16F2A08",
       {},
       {w14::bsf(MR_STATUS, 5), w14::fd(MOVF, 0x0F, W)},
       1,
       SimStop::BadRead,
       0x08F,
       "read of unimplemented data address 0x08F at 0x0001"},
      {"16F2A08: a bank 3 hole",
       "16F2A08",
       {},
       {w14::bsf(MR_STATUS, 5), w14::bsf(MR_STATUS, 6), w14::clrf(0x0E)},
       2,
       SimStop::BadWrite,
       0x18E,
       "write to unimplemented data address 0x18E at 0x0002"},
      {"16F2A08: through FSR",
       "16F2A08",
       {},
       {w14::movlw(0x90), w14::movwf(MR_FSR), w14::movwf(MR_INDF)},
       2,
       SimStop::BadWrite,
       0x090,
       "write to unimplemented data address 0x090 at 0x0002"},
      {"16F1E20: bank 2 has no RAM",
       "16F1E20",
       {},
       {w14::movlb(2), w14::fd(MOVF, 0x20, W)},
       1,
       SimStop::BadRead,
       0x120,
       "read of unimplemented data address 0x120 at 0x0001"},
      {"16F1E20: a bit set reads first",
       "16F1E20",
       {},
       {w14::bsf(0x0D, 0)},
       0,
       SimStop::BadRead,
       0x00D,
       "read of unimplemented data address 0x00D at 0x0000"},
      {"16F1E20: bank 31 below the shadow registers",
       "16F1E20",
       {},
       {w14::movlb(31), w14::movwf(0x0C)},
       1,
       SimStop::BadWrite,
       0xF8C,
       "write to unimplemented data address 0xF8C at 0x0001"},
      {"16F1E20: linear memory beyond bank 1's RAM",
       "16F1E20",
       {},
       {w14::movlw(0x20), w14::movwf(MR_FSR0H), w14::movlw(0x70), w14::movwf(MR_FSR),
        w14::moviw(0, 2)},
       4,
       SimStop::BadRead,
       0x2070,
       "read of unimplemented data address 0x2070 at 0x0004"},
      {"16F1E20: the gap of the FSR space",
       "16F1E20",
       {},
       {w14::movlw(0x10), w14::movwf(MR_FSR0H), w14::movwi(0, 0)},
       2,
       SimStop::BadWrite,
       0x1001,
       "write to unimplemented data address 0x1001 at 0x0002"},
      {"16F1E20: program memory is read only",
       "16F1E20",
       {},
       {w14::movlw(0x80), w14::movwf(MR_FSR1H), w14::movwiAt(1, 3)},
       2,
       SimStop::BadWrite,
       0x8003,
       "write to unimplemented data address 0x8003 at 0x0002"},
      {"16F1E20: beyond program memory",
       "16F1E20",
       {},
       {w14::movlw(0x88), w14::movwf(MR_FSR1H), w14::moviw(1, 3)},
       2,
       SimStop::BadRead,
       0x8800,
       "read of unimplemented data address 0x8800 at 0x0002"},
      {"KOR14EX: a bank beyond the device",
       "16F1E20",
       MidArch::Kor14EX,
       {0x0160, w14::movwf(0x20)},  // movlb 32 (6-bit form)
       1,
       SimStop::BadWrite,
       0x1020,
       "write to unimplemented data address 0x1020 at 0x0001"},
      {"10F1B02: the SFR gap",
       "10F1B02",
       {},
       {w12::fd(MOVF, 0x08, W)},
       0,
       SimStop::BadRead,
       0x008,
       "read of unimplemented data address 0x008 at 0x0000"},
      {"10F1B02: 0x07",
       "10F1B02",
       {},
       {w12::clrf(0x07)},
       0,
       SimStop::BadWrite,
       0x007,
       "write to unimplemented data address 0x007 at 0x0000"},
      {"10F1B02: through FSR",
       "10F1B02",
       {},
       {w12::movlw(0x0A), w12::movwf(MR_FSR), w12::fd(INCF, MR_INDF, F)},
       2,
       SimStop::BadRead,
       0x00A,
       "read of unimplemented data address 0x00A at 0x0002"},
      {"KOR12E: a bank beyond the device",
       "12F1B10",
       MidArch::Kor12E,
       {w12::movlb(2), w12::movwf(0x10)},
       1,
       SimStop::BadWrite,
       0x050,
       "write to unimplemented data address 0x050 at 0x0001"},
  };
  // The rows share one sim, but check() initializes it anew for each, and its expectations are not
  // fatal, so a failing row does not hide the later ones.
  for (const TrapCase &c : cases) check(c);
}

TEST_F(MidTraps, NoResultAfterAFault) {
  // A completed addwf would change W and could change the flags, so both are compared with their
  // values before it.
  start("16F84A", {w14::movlw(0x77), w14::fd(ADDWF, 0x50, W)});
  EXPECT_EQ(run(), SimStop::BadRead);
  EXPECT_EQ(sim.m_w, 0x77);
  EXPECT_EQ(peek(MR_STATUS), MS_TO | MS_PD);
  // moviw's FSR keeps its value.
  start("16F1E20", {w14::movlw(0x20), w14::movwf(MR_FSR0H), w14::movlw(0x70), w14::movwf(MR_FSR),
                    w14::moviw(0, 0)});
  // Mode 0 increments FSR0 before the read, so the access is at 0x2071; the low byte must still be
  // 0x70 after the fault.
  EXPECT_EQ(run(), SimStop::BadRead);
  EXPECT_EQ(peek(MR_FSR), 0x70);
  // 0x70 is what the last movlw left in W.
  EXPECT_EQ(sim.m_w, 0x70);
}

// A recursive function: f: decfsz 0x20 / call f / return, entered with
// 0x20 = n, nests n levels.
std::vector<uint16_t> nested(bool base, uint8_t n) {
  // Both programs have the same shape, f at word 4 and its inner call at word 5, so one set of
  // expected addresses serves both widths. For n = 2 the call at word 2 takes the first level and
  // the call at word 5 the second; decfsz then reaches 0 and skips the next call.
  if (base)
    return {w12::movlw(n), w12::movwf(0x10), w12::call(4), w12::SLEEP, w12::fd(DECFSZ, 0x10, F),
            w12::call(4),  w12::retlw(0)};
  return {w14::movlw(n), w14::movwf(0x20), w14::call(4), w14::SLEEP, w14::fd(DECFSZ, 0x20, F),
          w14::call(4),  w14::RETURN};
}

// Checks the limit from both sides: a nesting of exactly the depth must unwind to the sleep, and
// one level more must fault.
TEST_F(MidTraps, ReturnStackDepth) {
  struct Depth {
    const char *chip;
    unsigned levels;
  } depths[] = {{"10F1B02", 2}, {"12F1B10", 2}, {"16F84A", 8}, {"16F2A08", 8}, {"16F1E20", 16}};
  for (const Depth &d : depths) {
    SCOPED_TRACE(d.chip);
    device(d.chip);
    // Read from the device just selected, so device() has to run first.
    const bool base = mid_isBaseline(sim.m_dev->md_arch);
    load(nested(base, uint8_t(d.levels)));
    EXPECT_EQ(run(), SimStop::Sleep) << mid_stopText(sim);
    // The reset in load() empties the stack again, so the count starts from zero without a new
    // device().
    load(nested(base, uint8_t(d.levels + 1)));
    EXPECT_EQ(run(), SimStop::StackOverflow);
    // The call that overflows is the inner one at word 5, not the first at word 2. With 2 levels
    // and n = 3, return addresses 3 and 6 fill the stack and the next push of 6 faults.
    EXPECT_EQ(sim.m_stopPc, 5u);
    EXPECT_EQ(sim.m_pc, 5u);
    EXPECT_EQ(sim.m_stopAddr, 6u);
    EXPECT_EQ(mid_stopText(sim), "return stack overflow (" + std::to_string(d.levels) +
                                     " levels in use) pushing 0x0006 at 0x0005");
  }
}

TEST_F(MidTraps, StackAndProgramMemory) {
  // A jump past the end completes and its cycles count; the fault belongs to the next step, which
  // fetches from the target. The target's page comes from PCLATH: 0x08 with goto 0 gives 0x800,
  // and 0x1F with 0xFF written to PCL gives 0x1FFF, whose successor 0x2000 is outside.
  const TrapCase cases[] = {
      {"16F84A: retfie with the stack empty",
       "16F84A",
       {},
       {w14::RETFIE},
       0,
       SimStop::StackUnderflow,
       0,
       "return stack underflow: retfie with the stack empty at 0x0000"},
      {"16F1E20: retfie with the stack empty",
       "16F1E20",
       {},
       {w14::NOP, w14::RETFIE},
       1,
       SimStop::StackUnderflow,
       0,
       "return stack underflow: retfie with the stack empty at 0x0001"},
      {"KOR12IE: retfie with the stack empty",
       "12F1B10",
       MidArch::Kor12IE,
       {w12::RETFIE},
       0,
       SimStop::StackUnderflow,
       0,
       "return stack underflow: retfie with the stack empty at 0x0000"},
      {"16F1E20: callw with the stack full",
       "16F1E20",
       {},
       // STKPTR 30 in bank 31 is clipped to the 16 levels
       {w14::movlb(31), w14::movlw(0x1E), w14::movwf(MR_STKPTR & 0x7F), w14::CALLW},
       3,
       SimStop::StackOverflow,
       4,
       "return stack overflow (16 levels in use) pushing 0x0004 at 0x0003"},
      {"16F84A: the page bits of PCLATH point past the end",
       "16F84A",
       {},
       {w14::movlw(0x08), w14::movwf(MR_PCLATH), w14::goto_(0)},
       0x800,
       SimStop::PcOutOfRange,
       0,
       "execution outside program memory at 0x0800"},
      {"16F84A: a goto beyond 1K words",
       "16F84A",
       {},
       {w14::goto_(0x400)},
       0x400,
       SimStop::PcOutOfRange,
       0,
       "execution outside program memory at 0x0400"},
      {"16F2A08: a computed jump to the last word, which runs off the end",
       "16F2A08",
       {},
       {w14::movlw(0x1F), w14::movwf(MR_PCLATH), w14::movlw(0xFF), w14::movwf(MR_PCL)},
       0x2000,
       SimStop::PcOutOfRange,
       0,
       "execution outside program memory at 0x2000"},
      {"16F1E20: movlp and goto past the end",
       "16F1E20",
       {},
       {w14::movlp(0x08), w14::goto_(0)},
       0x800,
       SimStop::PcOutOfRange,
       0,
       "execution outside program memory at 0x0800"},
      {"10F1B02: a goto beyond 256 words",
       "10F1B02",
       {},
       {w12::goto_(0x100)},
       0x100,
       SimStop::PcOutOfRange,
       0,
       "execution outside program memory at 0x0100"},
  };
  for (const TrapCase &c : cases) check(c);

  // Running off the last word of a 14-bit core.
  device("16F84A");
  load({w14::goto_(0x3FF)});
  // Places the last word explicitly, so this case does not depend on what unloaded program memory
  // holds.
  mid_loadWords(sim, 0x3FF, {w14::NOP});
  // mid_loadWords() is called directly here, so the reset that load() would do is repeated before
  // the run.
  mid_reset(sim);
  EXPECT_EQ(run(), SimStop::PcOutOfRange);
  EXPECT_EQ(sim.m_stopPc, 0x400u);
}

// Separates words the selected core cannot decode, BadInstruction, from trap, which is decoded and
// named in the text but stops as Unsupported.
TEST_F(MidTraps, Instructions) {
  // 0xC000 must be rejected whole: cut to 14 bits it would be 0x0000, a nop. The text prints the
  // word with four hex digits on the 14-bit cores and three on the baseline, as 0x0021 and 0x011
  // for the two movlb rows.
  const TrapCase cases[] = {
      {"16F2A08: a word that decodes to nothing",
       "16F2A08",
       {},
       {0x0007},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0x0007 at 0x0000"},
      {"16F2A08: the enhanced core's movlb",
       "16F2A08",
       {},
       {w14::movlb(1)},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0x0021 at 0x0000"},
      {"16F2A08: bits above the word",
       "16F2A08",
       {},
       {0xC000},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0xC000 at 0x0000"},
      {"16F1E20: a word that decodes to nothing",
       "16F1E20",
       {},
       {0x0060},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0x0060 at 0x0000"},
      {"12F1B10: a word that decodes to nothing",
       "12F1B10",
       {},
       {0x001},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0x001 at 0x0000"},
      {"12F1B10: movlb is not on KOR12",
       "12F1B10",
       {},
       {w12::movlb(1)},
       0,
       SimStop::BadInstruction,
       0,
       "invalid instruction 0x011 at 0x0000"},
      {"16F84A: trap",
       "16F84A",
       {},
       {w14::TRAP},
       0,
       SimStop::Unsupported,
       0,
       "unsupported instruction trap (0x0003) at 0x0000"},
      {"16F1E20: trap",
       "16F1E20",
       {},
       {w14::TRAP},
       0,
       SimStop::Unsupported,
       0,
       "unsupported instruction trap (0x0003) at 0x0000"},
  };
  for (const TrapCase &c : cases) check(c);

  // The enhanced core's reset instruction ends the run as a fault.
  start("16F1E20", {w14::NOP, w14::RESET});
  // The run has to stop at the instruction instead of starting again from word 0, which would loop
  // until the cycle limit.
  EXPECT_EQ(run(), SimStop::ResetInstr);
  EXPECT_EQ(mid_stopText(sim), "reset instruction at 0x0001");
  // Tests the stop reason kept in the sim, where check() tests the one returned by the step.
  EXPECT_FALSE(sim_stoppedNormally(sim.m_stop));
}

}  // namespace
