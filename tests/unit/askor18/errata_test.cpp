// The errata NOP pass: where the NOP words go, the skips before goto
// targets, and the count symbol.
#include "harness.h"

#include "kor18_errata.h"
#include "kor18_tokens.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Errata : public Askor18Test {
 protected:
  AsmResult run(const std::string &body, uint64_t errata = 1) {
    AsmOptions o;
    o.errata = errata;
    return assemble("\tpsect\ttext,class=CODE,delta=1,reloc=2\n" + body, o);
  }
  // The nodes of a psect: "NOP" for an errata NOP, "name:" for a label
  // ("L:" for one the assembler made), "bra name" for a branch, and the
  // opcode word (without its operand fields) of other instructions.
  std::string shape(const char *name) {
    std::string s;
    AsmSymbol *p = psect(name);
    for (AsmNode *n = node_first(p->s_psect->p_list); !node_isEnd(n); n = n->next) {
      if (!s.empty()) s += ' ';
      char buf[32];
      if (is_errata_nop(n))
        s += "NOP";
      else if (n->op_type == K18_IDENT)
        s += std::string(n->op_label->s_name[0] == 'L' ? "L" : n->op_label->s_name) + ":";
      else if (n->op_type == K18_BRA && n->op_expr1.v_sym)
        s += std::string("bra ") +
             (n->op_expr1.v_sym->s_name[0] == 'L' ? "L" : n->op_expr1.v_sym->s_name);
      else {
        snprintf(buf, sizeof buf, "%04X", n->op_subop);
        s += buf;
      }
    }
    return s;
  }
  int64_t count(const AsmResult &r) {
    for (const ObjDecoded &d : r.records)
      if (d.type == OBJ_SYM)
        for (const ObjSymEntry &e : d.syms)
          if (e.name.rfind("__cntErrataNOP_", 0) == 0) return e.value;
    return -1;
  }
};

TEST_F(Errata, AfterAReturnPastItsLabels) {
  run("\treturn\nl1:\nl2:\tnop\n");
  EXPECT_EQ("0012 l1: l2: NOP F000", shape("text"));
  // A second run over the same list finds the words.
  errata_nops(psect("text"));
  EXPECT_EQ("0012 l1: l2: NOP F000", shape("text"));
}

TEST_F(Errata, AtGotoAndCallTargetsOnce) {
  run("\tgoto\tl1\n\tcall\tl1\n\tbra\tl2\nl1:\tnop\nl2:\tnop\n");
  // bra gets nothing; the two jumps to l1 share one NOP.
  EXPECT_EQ("EF00 EC00 bra l2 l1: NOP F000 l2: F000", shape("text"));
}

TEST_F(Errata, SkipsBeforeGotoTargetsAreTurnedRound) {
  const struct {
    const char *skip;
    const char *shape;
  } cases[] = {
      {"btfss 0x10,0,c", "EF00 B000 bra L t: NOP F000 L: 0012"},
      {"btfsc 0x10,0,c", "EF00 A000 bra L t: NOP F000 L: 0012"},
      {"decfsz 0x10,f,c", "EF00 4C00 bra L t: NOP F000 L: 0012"},
      {"infsnz 0x10,f,c", "EF00 3C00 bra L t: NOP F000 L: 0012"},
      // A compare cannot be turned round: it skips a branch to the
      // instruction, and otherwise reaches the branch past it.
      {"cpfseq 0x10,c", "EF00 6200 bra L bra L t: NOP L: F000 L: 0012"},
  };
  for (const auto &c : cases) {
    run(std::string("\tgoto\tt\n\t") + c.skip + "\nt:\tnop\n\treturn\n", 0x4000);
    std::string s = shape("text");
    // The NOP after the return comes last.
    EXPECT_EQ(std::string(c.shape) + " NOP", s) << c.skip;
  }
}

TEST_F(Errata, TheCountSymbol) {
  const struct {
    const char *what;
    std::string body;
    int64_t count;
  } cases[] = {
      {"NOPs of the source count", "\tdw\t0xFFFF\n\tnop\n", 1},
      {"a backward goto's target counts", "l:\tnop\n\tnop\n\tgoto\tl\n", 1},
      {"targets in other psects count",
       "\tgoto\tl\n\tpsect\tinit,class=CODE,delta=1,reloc=2\nl:\tnop\n", 1},
      {"none needed", "\tnop\n", 0},
  };
  for (const auto &c : cases) {
    AsmResult r = run(c.body, 0x4000);
    EXPECT_EQ(c.count, count(r)) << c.what;
    std::vector<uint16_t> w = r.allWords("text");
    if (c.count && c.body.find("init") == std::string::npos) {
      EXPECT_EQ(c.count, std::count(w.begin(), w.end(), 0xFFFF)) << c.what;
    }
  }
  // Without the errata bits: no pass and no symbol.
  EXPECT_EQ(-1, count(run("\treturn\n", 0)));
  // The symbol is named after the object file.
  AsmResult r = run("\tnop\n");
  bool named = false;
  for (const ObjDecoded &d : r.records)
    if (d.type == OBJ_SYM)
      for (const ObjSymEntry &e : d.syms)
        named |= e.name == std::string("__cntErrataNOP_") + files.back() && e.flags == 0x10;
  EXPECT_TRUE(named);
}

}  // namespace
