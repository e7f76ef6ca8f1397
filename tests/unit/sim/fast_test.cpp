// sim_run runs the common instructions from a decoded copy of program
// memory; sim_step always goes through the full model.  Random programs of
// those instructions, with operands that include registers with side
// effects (the indirect registers, STATUS, BSR, PCL) so that the run keeps
// handing instructions back to the full model, must go through the same
// states either way.
#include "encode.h"

#include <random>

using namespace enc;

namespace {

struct Outcome {
  SimStop stop;
  uint32_t pc;
  uint64_t cycles;
  unsigned sp;
  std::vector<uint32_t> stack;
  std::vector<uint8_t> data;
  uint8_t shadowW, shadowStatus, shadowBsr;
};

Outcome outcome(const Sim &sim, SimStop stop) {
  return {stop,
          sim.s_pc,
          sim.s_cycles,
          sim.s_sp,
          std::vector<uint32_t>(sim.s_stack.begin(), sim.s_stack.begin() + sim.s_sp + 1),
          sim.s_data,
          sim.s_shadow[0].sh_w,
          sim.s_shadow[0].sh_status,
          sim.s_shadow[0].sh_bsr};
}

// A random program of 96 words at 0.
std::vector<uint16_t> randomProgram(std::mt19937 &rng, bool extendedData) {
  auto pick = [&](unsigned n) { return unsigned(rng() % n); };
  // File operands: RAM of the access bank and of the banks movlb selects,
  // W, registers with side effects, and INTCON and PIR1/PIE1, so that
  // interrupts are enabled, requested and taken (at 0x08 and 0x18, in the
  // program as well).
  static const uint8_t files[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0xE8, 0xD8, 0xEE,
                                  0xEF, 0xEB, 0xE0, 0xF3, 0xF9, 0xED, 0x21, 0x22,
                                  0xF2, 0x9E, 0x9D, 0xF2, 0x20, 0x21, 0x22, 0x23};
  static const uint16_t fdaOps[] = {ADDWF,  ADDWFC, ANDWF, IORWF,  XORWF,  COMF,   DECF,
                                    DECFSZ, DCFSNZ, INCF,  INCFSZ, INFSNZ, MOVF,   RLCF,
                                    RLNCF,  RRCF,   RRNCF, SUBWF,  SUBWFB, SUBFWB, SWAPF};
  static const uint16_t faOps[] = {CPFSEQ, CPFSGT, CPFSLT, TSTFSZ, SETF, CLRF, NEGF, MOVWF, MULWF};
  static const uint16_t bitOps[] = {BCF, BSF, BTG, BTFSC, BTFSS};
  static const uint16_t litOps[] = {ADDLW, SUBLW, ANDLW, IORLW, XORLW, MULLW, MOVLW};
  static const uint16_t returns[] = {RETURN, RETURN | 1, RETFIE, RETFIE | 1};
  static const uint16_t bcondOps[] = {BZ, BNZ, BC, BNC, BOV, BNOV, BN, BNN};
  std::vector<uint16_t> words;
  while (words.size() < 96) {
    uint8_t f = files[pick(sizeof files)];
    bool banked = pick(3) == 0;
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
        words.push_back(fda(fdaOps[pick(21)], f, pick(2), banked));
        break;
      case 3:
      case 4:
        words.push_back(fa(faOps[pick(9)], f, banked));
        break;
      case 5:
      case 6:
        words.push_back(fba(bitOps[pick(5)], f, pick(8), banked));
        break;
      case 7:
      case 8:
        words.push_back(lit(litOps[pick(7)], uint8_t(rng())));
        break;
      case 9:
        words.push_back(bcond(bcondOps[pick(8)], int(pick(12)) - 6));
        break;
      case 10:
        words.push_back(pick(2) ? bra(int(pick(16)) - 8) : rcall(int(pick(16)) - 8));
        break;
      case 11: {
        auto g = pick(2) ? goto_(2 * pick(96)) : call(2 * pick(96), pick(2));
        words.insert(words.end(), g.begin(), g.end());
        break;
      }
      case 12:  // rarely: a return from the top ends the run
        if (pick(6) == 0) words.push_back(pick(2) ? returns[pick(4)] : lit(RETLW, uint8_t(rng())));
        break;
      case 13:
        words.push_back(uint16_t(MOVLB | pick(3)));
        break;
      case 14: {
        auto l = lfsr(pick(3), 0x20 + pick(8), extendedData);
        words.insert(words.end(), l.begin(), l.end());
        break;
      }
      default: {
        auto m = movff(files[pick(sizeof files)] | 0xF00 * (pick(2) == 0), 0x20 + pick(5));
        words.insert(words.end(), m.begin(), m.end());
        break;
      }
    }
  }
  words.resize(96);
  words.push_back(SLEEP);
  return words;
}

// The run is asked for one more cycle at a time, so that it stops after
// each instruction and the two can be compared all the way; then once for
// all cycles, to be compared at the end.
TEST(FastPath, AgreesWithSingleSteps) {
  std::mt19937 rng(4117);
  const uint64_t limit = 2000;
  for (const char *chip : {"18F2A64", "18F3K64", "18F4X128"})
    for (int n = 0; n < 100; n++) {
      SCOPED_TRACE(std::string(chip) + " program " + std::to_string(n));
      std::vector<uint16_t> words = randomProgram(rng, std::string(chip) == "18F4X128");
      Sim whole, stepped, free;
      for (Sim *s : {&whole, &stepped, &free}) {
        sim_init(*s, sim_findDevice(chip));
        sim_loadWords(*s, 0, words);
        s->s_xinstSet = n % 4 == 3;
        sim_reset(*s);
        // A third of the programs start with INT0 enabled and get its
        // request at a cycle; a third with the peripheral sources enabled,
        // which the program's own writes to PIR1 request.
        uint32_t intcon = *sim_regAddress(*s, "INTCON");
        if (n % 3 == 1) {
          sim_writeData(*s, intcon, 0xD0);
          sim_raiseAt(*s, 20 + n, intcon, 1);
        } else if (n % 3 == 2) {
          sim_writeData(*s, intcon, 0xC0);
          sim_writeData(*s, *sim_regAddress(*s, "PIE1"), 0xFF);
        }
      }
      while (stepped.s_cycles < limit) {
        SimStop b = sim_step(stepped);
        SimStop a = sim_run(whole, whole.s_cycles + 1);
        if (a == SimStop::Timeout) a = SimStop::None;
        Outcome x = outcome(whole, a), y = outcome(stepped, b);
        ASSERT_EQ(x.stop, y.stop) << sim_stopText(whole) << " / " << sim_stopText(stepped);
        ASSERT_EQ(x.pc, y.pc) << "after the instruction at " << stepped.s_stopPc;
        ASSERT_EQ(x.cycles, y.cycles) << "at 0x" << std::hex << y.pc;
        ASSERT_EQ(x.sp, y.sp);
        ASSERT_EQ(x.stack, y.stack);
        ASSERT_EQ(x.shadowW, y.shadowW);
        ASSERT_EQ(x.shadowStatus, y.shadowStatus);
        ASSERT_EQ(x.shadowBsr, y.shadowBsr);
        if (x.data != y.data) {
          size_t i = 0;
          while (x.data[i] == y.data[i]) i++;
          FAIL() << "data 0x" << std::hex << i << ": " << int(x.data[i]) << " against "
                 << int(y.data[i]) << ", at 0x" << y.pc;
        }
        if (b != SimStop::None) break;
      }
      // The same program in one run, where the fast path goes on as long as
      // it can, ends where the single steps ended.
      SimStop c = sim_run(free, limit);
      if (c == SimStop::Timeout) c = SimStop::None;
      Outcome x = outcome(free, c), y = outcome(stepped, stepped.s_stop);
      EXPECT_EQ(x.stop, y.stop) << sim_stopText(free) << " / " << sim_stopText(stepped);
      EXPECT_EQ(x.pc, y.pc);
      EXPECT_EQ(x.cycles, y.cycles);
      EXPECT_EQ(x.stack, y.stack);
      EXPECT_TRUE(x.data == y.data) << "data memory differs after the whole run";
    }
}

// A program the run takes from the decoded copy, changed afterwards: the
// next run decodes it again.
TEST(FastPath, RunsTheProgramAsChanged) {
  Sim sim;
  sim_init(sim, sim_findDevice("18F2A64"));
  sim_loadWords(sim, 0, {lit(MOVLW, 1), SLEEP});
  sim_reset(sim);
  ASSERT_EQ(sim_run(sim, 100), SimStop::Sleep);
  EXPECT_EQ(sim_readData(sim, 0xFE8), 1);
  sim_loadWords(sim, 0, {lit(MOVLW, 2)});
  sim.s_pc = 0;
  ASSERT_EQ(sim_run(sim, 100), SimStop::Sleep);
  EXPECT_EQ(sim_readData(sim, 0xFE8), 2);
}

}  // namespace
