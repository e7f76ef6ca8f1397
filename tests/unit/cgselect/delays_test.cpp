// Inline delays: the texts of the short delays and of the loop forms, and
// exact cycle totals, counted by running the written instructions on a
// small model of the KOR18 instructions they use (one cycle each; nop2,
// bra and a decfsz that skips take two).
#include <map>

#include "select_fixture.h"

#include "cg_pred.h"
#include "standins.h"

namespace {

// The written delay code as a program: its cycles, or -1 when it does not
// run (an unknown instruction or label, or no end).
int64_t cycles(const std::string &text, std::string *problem) {
  struct Ins {
    std::string mnemonic, operand;
    size_t target = 0;
  };
  std::vector<Ins> program;
  std::map<std::string, size_t> labels;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t semi = line.find(';');
    if (semi != std::string::npos) line.resize(semi);
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t") - b + 1);
    if (line.rfind("asmopt", 0) == 0) continue;
    if (line.back() == ':' && line.find_first_of(" \t") == std::string::npos) {
      labels[line.substr(0, line.size() - 1)] = program.size();
      continue;
    }
    size_t sp = line.find_first_of(" \t");
    Ins ins;
    ins.mnemonic = line.substr(0, sp);
    if (sp != std::string::npos) ins.operand = line.substr(line.find_first_not_of(" \t", sp));
    program.push_back(ins);
  }
  for (Ins &ins : program)
    if (ins.mnemonic == "bra" || ins.mnemonic == "goto") {
      auto l = labels.find(ins.operand);
      if (l == labels.end()) {
        *problem = "no label " + ins.operand;
        return -1;
      }
      ins.target = l->second;
    }
  // the file register an operand names: "(wtemp0+1)&0ffh,f" is wtemp0+1
  auto fileOf = [](std::string s) {
    for (const char *cut : {",f", "&0ffh"}) {
      size_t p = s.find(cut);
      if (p != std::string::npos) s.erase(p, strlen(cut));
    }
    std::string out;
    for (char c : s)
      if (c != '(' && c != ')') out += c;
    return out;
  };
  uint8_t wreg = 0;
  std::map<std::string, uint8_t> files;
  int64_t total = 0;
  uint64_t steps = 0;
  for (size_t pc = 0; pc < program.size();) {
    if (++steps > 100000000) {
      *problem = "no end";
      return -1;
    }
    const Ins &ins = program[pc];
    const std::string &m = ins.mnemonic;
    if (m == "movlw") {
      wreg = static_cast<uint8_t>(strtoul(ins.operand.c_str(), nullptr, 0));
      total += 1, ++pc;
    } else if (m == "movwf") {
      files[fileOf(ins.operand)] = wreg;
      total += 1, ++pc;
    } else if (m == "nop" || m == "clrwdt" || m == "movlb" || m == "dw") {
      total += 1, ++pc;
    } else if (m == "nop2") {
      total += 2, ++pc;
    } else if (m == "decfsz") {
      std::string f = fileOf(ins.operand);
      uint8_t &v = f == "wreg" ? wreg : files[f];
      --v;
      if (v == 0)
        total += 2, pc += 2;
      else
        total += 1, ++pc;
    } else if (m == "bra" || m == "goto") {
      total += 2;
      pc = ins.target;
    } else {
      *problem = "unknown instruction " + m;
      return -1;
    }
  }
  return total;
}

class Delays : public SelectTest {
 protected:
  // A labelled call of __delay or __delaywdt with a constant argument.
  CgNode *delayCall(uint64_t n, bool wdt) {
    CgSymbol *fn = global(wdt ? "__delaywdt" : "__delay", typeDerive(cg_types.t_void, T_FTN));
    CgNode *call = op("(", id(fn), num(static_cast<int64_t>(n), cg_types.t_ulong), cg_types.t_void);
    EXPECT_EQ(LT_OK, cg_select(call, CG_GOAL_STATEMENT, allBut({})));
    return call;
  }
  std::string delay(uint64_t n, bool wdt, bool targetLabels = true) {
    standin_target.bankKnown = false;
    emitInlineDelay(delayCall(n, wdt), targetLabels, wdt);
    return output();
  }
};

TEST_F(Delays, Texts) {
  const struct {
    uint64_t cycles;
    bool wdt;
    const char *text;
  } cases[] = {
      {0, false, "\tasmopt push\n\tasmopt off\n\tasmopt pop\n"},
      {3, false, "\tasmopt push\n\tasmopt off\n\tnop2\t;2 cycle nop\n\tnop\n\tasmopt pop\n"},
      {3, true,
       "\tasmopt push\n\tasmopt off\n\tclrwdt\n\tnop\t;2 cycle nop\n\tclrwdt\n\tasmopt pop\n"},
      {8, false,
       "\tasmopt push\n\tasmopt off\n\tnop2\t;2 cycle nop\n\tnop2\t;2 cycle nop\n"
       "\tnop2\t;2 cycle nop\n\tnop2\t;2 cycle nop\n\tasmopt pop\n"},
      // the smallest loop: 3 passes of 3 cycles
      {9, false,
       "asmopt push\nasmopt off\n\tmovlw\t3\nu17:\ndecfsz\twreg,f\n\tbra\tu17\nasmopt pop\n"},
      // 256 passes are written as 0
      {770, false,
       "asmopt push\nasmopt off\n\tmovlw\t0\nu17:\ndecfsz\twreg,f\n\tbra\tu17\n\tnop2\nasmopt "
       "pop\n"},
      // from 771 cycles each pass has two filler cycles
      {771, false,
       "asmopt push\nasmopt off\n\tmovlw\t154\nu17:\n\tnop2\ndecfsz\twreg,f\n\tbra\tu17\n\tnop\n"
       "asmopt pop\n"},
      // two levels: the outer counter in the allocated register
      {1793, false,
       "asmopt push\nasmopt off\nmovlw\t3\nmovwf\t(wtemp0)&0ffh,f\n\tmovlw\t83\nu17:\n"
       "decfsz\twreg,f\n\tbra\tu17\n\tdecfsz\t(wtemp0)&0ffh,f\n\tbra\tu17\nasmopt pop\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cycles);
    TearDown();
    SetUp();
    EXPECT_EQ(c.text, delay(c.cycles, c.wdt));
  }
  EXPECT_TRUE(cgtest_messages().empty());
}

struct Variant {
  const char *what;
  bool wdt, errataNop, needsBank;
};

class DelayCycles : public Delays, public ::testing::WithParamInterface<Variant> {};

TEST_P(DelayCycles, AreExact) {
  const Variant &v = GetParam();
  standin_target.errataNop = v.errataNop;
  standin_target.delayNeedsBank = v.needsBank;
  const uint64_t counts[] = {9,      10,     11,     770,    771,     772,      1279,
                             1280,   1281,   1792,   1793,   1794,    2049,     65536,
                             197126, 197127, 197128, 262144, 1000000, 16777216, 50463240};
  for (uint64_t n : counts) {
    if (n > 1000000 && (v.errataNop || v.needsBank)) continue;  // the long ones once or twice
    std::string text = delay(n, v.wdt), problem;
    EXPECT_EQ(static_cast<int64_t>(n), cycles(text, &problem)) << n << " " << problem << "\n"
                                                               << text;
  }
  EXPECT_TRUE(cgtest_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayCycles,
                         ::testing::Values(Variant{"plain", false, false, false},
                                           Variant{"wdt", true, false, false},
                                           Variant{"errata", false, true, false},
                                           Variant{"bank", false, false, true},
                                           Variant{"all", true, true, true}));

TEST_F(Delays, ThreeLevelsSelectTheirBankOnce) {
  standin_target.delayNeedsBank = true;
  std::string text = delay(197127, false);
  EXPECT_EQ(1u, [&] {
    size_t n = 0;
    for (size_t p = text.find("movlb"); p != std::string::npos; p = text.find("movlb", p + 1)) ++n;
    return n;
  }());
  EXPECT_NE(std::string::npos, text.find("movlw  "));
  EXPECT_NE(std::string::npos, text.find("(wtemp0+1)&0ffh,f"));
}

TEST_F(Delays, ArgumentsThatCannotBeDelayed) {
  CgSymbol *fn = global("__delay", typeDerive(cg_types.t_void, T_FTN));
  CgNode *call = op("(", id(fn), id(x), cg_types.t_void);
  emitInlineDelay(call, true, false);
  EXPECT_EQ("\tasmopt push\n\tasmopt off\n\tasmopt pop\n", output());
  EXPECT_EQ(std::vector<int>({1387}), numbers());
  // one cycle too many: the loop class fails the rule (1274), and the
  // call finds no code (712)
  CgNode *tooLong = op("(", id(fn), num(50463241, cg_types.t_ulong), cg_types.t_void);
  tooLong->t_line = 20;
  EXPECT_EQ("", code(tooLong));
  EXPECT_EQ(std::vector<int>({1274, 712}), numbers());
  emitInlineDelay(tooLong, true, false);
  EXPECT_EQ("", output());
}

TEST_F(Delays, ThroughTheirTemplateEscape) {
  // the delay rule's template is escape 70: a TAB opens the line the
  // template writes into, and the delay's own lines follow
  std::string text = code(op("(", id(global("__delay", typeDerive(cg_types.t_void, T_FTN))),
                             num(3, cg_types.t_ulong), cg_types.t_void));
  EXPECT_EQ("\t\tasmopt push\n\tasmopt off\n\tnop2\t;2 cycle nop\n\tnop\n\tasmopt pop\n\n", text);
}

}  // namespace
