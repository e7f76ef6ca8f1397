// Assembled code run on the test simulator, which decodes the instruction
// words on its own: every form of the branches, jumps and calls, clrw, the
// nop pair, moves and FSR loads do what their source says, and code with
// the errata NOPs computes what the same code computes without them.
#include <algorithm>

#include "harness.h"
#include "kor18sim.h"

namespace {

class Runs : public Askor18Test {
 protected:
  // Assembles a program whose code lies in the absolute code psect "text"
  // from address 0 and runs it until it sleeps.
  Sim run(const std::string &body, const AsmOptions &options, AsmResult *out = nullptr) {
    AsmResult r =
        assemble("\tpsect\ttext,abs,ovrld,class=CODE,delta=1\n\torg\t0\n" + body, options);
    EXPECT_EQ(0, r.status) << (r.messages.empty() ? "" : r.messages[0]);
    Sim sim;
    sim_init(sim, sim_findDevice(options.chip));
    std::vector<uint16_t> image = r.allWords("text");
    for (uint16_t &w : image)
      if (w == 0xEEEE) w = 0xFFFF;  // bytes the object leaves out stay erased
    sim_loadWords(sim, 0, image);
    sim_reset(sim);
    SimStop stop = sim_run(sim, 200000);
    EXPECT_EQ(SimStop::Sleep, stop) << sim_stopText(sim);
    if (out) *out = r;
    return sim;
  }
};

// Flags of the result register 0x10: a bit set by a path that must not run.
const char kBranches[] =
    "\tclrf\t0x10,c\n"
    "\tclrf\t0x11,c\n"
    // Z set: the taken forms.
    "\tmovlw\t1\n"
    "\txorlw\t1\n"
    "\tbz\tnear\n"  // one word
    "\tbsf\t0x10,0,c\n"
    "near:\n"
    "\tbz\tmid\n"  // 300 bytes on: bnz over a bra
    "\tbsf\t0x10,1,c\n"
    "back:\n"
    "\tbz\tfar\n"  // beyond the bra's reach: bnz over a goto
    "\tbsf\t0x10,2,c\n"
    "fromfar:\n"
    // Z clear: the same forms fall through.
    "\tmovlw\t1\n"
    "\tiorlw\t0\n"
    "\tbz\twrong\n"
    "\tbz\tmidwrong\n"
    "\tbz\tfarwrong\n"
    "\tbsf\t0x11,0,c\n"
    // Calls and jumps, long or short by the options.
    "\tcall\tsub\n"
    "\trcall\tsub\n"
    "\tgoto\tjumped\n"
    "\tbsf\t0x10,3,c\n"
    "jumped:\n"
    "\tnop2\n"
    // clrw clears W and leaves PRODL alone.
    "\tmovlw\t0x33\n"
    "\tmovwf\t0xFF3,c\n"
    "\tclrw\n"
    "\tmovwf\t0x12,c\n"
    "\tmovff\t0xFF3,0x13\n"
    // lfsr and an indirect write.
    "\tlfsr\t0,0x120\n"
    "\tmovlw\t0x5A\n"
    "\tmovwf\t0xFEF,c\n"  // INDF0
    "\tmovlb\t1\n"
    "\tmovf\t0x20,w,b\n"
    "\tmovwf\t0x14,c\n"
    "\tsleep\n"
    "sub:\n"
    "\tincf\t0x11,f,c\n"
    "\treturn\n"
    "wrong:\n"
    "\tbsf\t0x10,4,c\n"
    "\tsleep\n"
    "\tds\t240\n"
    "mid:\n"
    "\tbra\tback\n"
    "midwrong:\n"
    "\tbsf\t0x10,5,c\n"
    "\tsleep\n"
    "\tds\t3000\n"
    "far:\n"
    "\tgoto\tfromfar\n"
    "farwrong:\n"
    "\tbsf\t0x10,6,c\n"
    "\tsleep\n";

TEST_F(Runs, EveryFormOfBranchesJumpsAndCalls) {
  for (bool optimise : {false, true}) {
    AsmOptions o;
    o.optimise = optimise;
    Sim sim = run(kBranches, o);
    EXPECT_EQ(0, sim_readData(sim, 0x10)) << "a path that must not run ran, -O " << optimise;
    EXPECT_EQ(3, sim_readData(sim, 0x11)) << "fall-throughs and both calls";
    EXPECT_EQ(0, sim_readData(sim, 0x12)) << "W after clrw";
    EXPECT_EQ(0x33, sim_readData(sim, 0x13)) << "PRODL after clrw";
    EXPECT_EQ(0x5A, sim_readData(sim, 0x14)) << "indirect write through FSR0";
  }
}

TEST_F(Runs, SizesThatMayOnlyGrowStillGiveWorkingCode) {
  // A forward branch late in a psect first meets its label's value of
  // before sizing (0) and takes the longest form; passes in which sizes may
  // only grow keep it, and the code still runs right.
  const char body[] =
      "\tclrf\t0x10,c\n"
      "\tgoto\tstart\n"
      "\tds\t3000\n"
      "start:\n"
      "\tmovlw\t0\n"
      "\tiorlw\t0\n"
      "\tbz\tskip\n"
      "\tbsf\t0x10,0,c\n"
      "skip:\n"
      "\tsleep\n";
  AsmOptions o;
  AsmResult free, grown;
  Sim a = run(body, o, &free);
  o.freePasses = 1;
  Sim b = run(body, o, &grown);
  EXPECT_EQ(0, sim_readData(a, 0x10));
  EXPECT_EQ(0, sim_readData(b, 0x10));
  EXPECT_LT(free.allWords("text").size(), grown.allWords("text").size());
}

// Code with the errata NOPs computes what it computes without them: after
// returns, at call and goto targets, and with the skips before goto targets
// turned round.
TEST_F(Runs, ErrataNopsKeepWhatTheCodeComputes) {
  const char body[] =
      "\tclrf\t0x10,c\n"
      "\tclrf\t0x11,c\n"
      "\tmovlw\t3\n"
      "\tmovwf\t0x12,c\n"
      "loop:\n"
      "\tcall\tcount\n"
      "\tdecf\t0x12,f,c\n"
      "\tbnz\tloop\n"
      // btfss before a goto target: the target is skipped when the bit is set.
      "\tbsf\t0x13,0,c\n"
      "\tgoto\tt1\n"
      "\tbtfss\t0x13,0,c\n"
      "t1:\tbsf\t0x10,0,c\n"  // reached through the goto: runs
      "\tbtfss\t0x13,0,c\n"
      "\tgoto\tt2\n"
      "\tgoto\tt3\n"
      "t2:\tbsf\t0x10,1,c\n"
      "t3:\n"
      // incfsz before a goto target.
      "\tsetf\t0x14,c\n"
      "\tgoto\tt4\n"
      "\tincfsz\t0x14,f,c\n"
      "t4:\tbsf\t0x10,2,c\n"
      "\tincfsz\t0x14,f,c\n"
      "\tbsf\t0x10,3,c\n"  // skipped: 0x14 wrapped to 0
      // cpfseq before a goto target.
      "\tmovlw\t7\n"
      "\tmovwf\t0x15,c\n"
      "\tgoto\tt5\n"
      "\tcpfseq\t0x15,c\n"
      "t5:\tbsf\t0x10,4,c\n"
      "\tcpfseq\t0x15,c\n"
      "\tbsf\t0x10,5,c\n"  // skipped: equal
      "\tsleep\n"
      "count:\n"
      "\tincf\t0x11,f,c\n"
      "\treturn\n";
  AsmOptions plain;
  Sim a = run(body, plain);
  AsmOptions errata;
  errata.errata = 1;
  AsmResult r;
  Sim b = run(body, errata, &r);
  for (uint32_t reg : {0x10u, 0x11u, 0x12u, 0x14u})
    EXPECT_EQ(sim_readData(a, reg), sim_readData(b, reg)) << "register " << reg;
  EXPECT_EQ(0x15, sim_readData(b, 0x10));
  EXPECT_EQ(3, sim_readData(b, 0x11));
  std::vector<uint16_t> words = r.allWords("text");
  EXPECT_GT(std::count(words.begin(), words.end(), 0xFFFF), 4);
}

}  // namespace
