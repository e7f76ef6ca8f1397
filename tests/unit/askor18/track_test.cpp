// Register tracking and next-use analysis of the optimiser: whether W, a
// STATUS flag or BSR is still needed after a node, what an earlier write
// of W left in Z and N, and what the forward tracking forgets.
#include <cstring>

#include "harness.h"
#include "kor18_nodes.h"
#include "kor18_track.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Track : public Askor18Test {
 protected:
  // Assembles `body` in a code psect (not optimised) and answers the node
  // after the label "q", the node a query starts behind.
  AsmNode *query(const std::string &body) {
    AsmResult r = assemble("\tpsect\ttext0,class=CODE,delta=1,reloc=2\n" + body);
    EXPECT_EQ(0, r.status) << body;
    AsmSymbol *p = psect("text0");
    if (!p) return nullptr;
    for (AsmNode *n = node_first(p->s_psect->p_list); !node_isEnd(n); n = n->next)
      if (kor18_isLabel(n) && n->op_label && strcmp(n->op_label->s_name, "q") == 0) return n->next;
    ADD_FAILURE() << "no label q in " << body;
    return nullptr;
  }
};

TEST_F(Track, NextUse) {
  const struct {
    const char *what;
    Kor18Reg reg;
    const char *body;  // the query asks about the node after "q", from the node after it
    int used;
  } cases[] = {
      {"rrcf shifts the carry in", K18R_C, "q:\tnop\n\trrcf 0x10,f,c\n", 1},
      {"bcf STATUS,0 writes the carry", K18R_C, "q:\tnop\n\tbcf 0xFD8,0,c\n\tbc q\n", 0},
      {"addwf writes the carry", K18R_C, "q:\tnop\n\taddwf 0x10,f,c\n\treturn\n", 0},
      {"addwfc reads the carry", K18R_C, "q:\tnop\n\taddwfc 0x10,f,c\n", 1},
      {"Z at a return marked as a function's own", K18R_Z, "q:\tnop\n\treturn\t;funcret\n", 0},
      {"Z at any other return", K18R_Z, "q:\tnop\n\treturn\n", 1},
      {"N at a return", K18R_N, "q:\tnop\n\treturn\n", 0},
      {"W reaching a movlw", K18R_W, "q:\tnop\n\tmovlw 3\n\treturn\n", 0},
      {"W past a movlw that may be skipped", K18R_W,
       "q:\tnop\n\tbtfsc 0x10,1,c\n\tmovlw 3\n\treturn\n", 1},
      {"N across mullw to bn", K18R_N, "q:\tnop\n\tmullw 3\n\tbn q\n", 1},
      {"a loop back to the queried node", K18R_W, "q:\tmovlw 1\n\tbra q\n", 0},
      {"W read by movwf", K18R_W, "q:\tnop\n\tmovwf 0x10,c\n", 1},
      {"W written by movf f,w", K18R_W, "q:\tnop\n\tmovf 0x10,w,c\n\treturn\n", 0},
      {"W read as WREG", K18R_W, "q:\tnop\n\tmovf 0xFE8,w,c\n\treturn\n", 1},
      {"W killed by retlw", K18R_W, "q:\tnop\n\tretlw 4\n", 0},
      {"a call may read anything", K18R_W, "q:\tnop\n\tcall q\n", 1},
      {"BSR reloaded by movlb", K18R_BSR, "q:\tnop\n\tmovlb 2\n\treturn\n", 0},
      {"BSR read by a banked access", K18R_BSR, "q:\tnop\n\tmovwf 0x210,b\n\tmovlb 2\n", 1},
      {"BSR not read by an access-bank access", K18R_BSR, "q:\tnop\n\tmovwf 0x10,c\n\tmovlb 2\n",
       0},
      {"the path a branch takes reads W", K18R_W,
       "q:\tnop\n\tbz l1\n\tmovlw 1\n\treturn\nl1:\tmovwf 0x10,c\n\treturn\n", 1},
      {"both paths of a branch write W", K18R_W,
       "q:\tnop\n\tbz l1\n\tmovlw 1\n\treturn\nl1:\tmovlw 2\n\treturn\n", 0},
      {"a goto is followed", K18R_W, "q:\tnop\n\tgoto l1\n\tmovwf 0x10,c\nl1:\tmovlw 2\n\treturn\n",
       0},
      {"a jump to start", K18R_W, "q:\tnop\n\tgoto start\nstart:\n\tmovwf 0x10,c\n", 0},
      {"the end of the list", K18R_W, "q:\tnop\n\tnop\n", 1},
  };
  for (const auto &c : cases) {
    AsmNode *n = query(c.body);
    ASSERT_NE(nullptr, n) << c.what;
    EXPECT_EQ(c.used, nxtuse(c.reg, n->next, n)) << c.what;
  }
}

// The nop that -no_trans keeps is the word 0: it writes no W.
TEST_F(Track, TheNopOfWordZeroWritesNoW) {
  AsmOptions o;
  o.noTransform = true;
  AsmResult r =
      assemble("\tpsect\ttext0,class=CODE,delta=1,reloc=2\n\tmovlw 1\n\tnop\n\tmovwf 0x10,c\n", o);
  ASSERT_EQ(0, r.status);
  AsmSymbol *p = psect("text0");
  ASSERT_NE(nullptr, p);
  AsmNode *movlw = node_first(p->s_psect->p_list);
  ASSERT_EQ(uint16_t{0}, movlw->next->op_subop);
  EXPECT_EQ(1, nxtuse(K18R_W, movlw->next, movlw));
}

// A walk that examines more than 40 nodes answers "used".
TEST_F(Track, NextUseExaminesFortyNodes) {
  std::string nops;
  for (int i = 0; i < 38; ++i) nops += "\tnop\n";
  AsmNode *n = query("q:\tnop\n" + nops + "\tmovlw 1\n\treturn\n");
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(0, nxtuse(K18R_W, n->next, n));
  n = query("q:\tnop\n" + nops + "\tnop\n\tnop\n\tmovlw 1\n\treturn\n");
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(1, nxtuse(K18R_W, n->next, n));
}

// Asked of the last node of each body.
TEST_F(Track, FlagsSetByTheWriteOfW) {
  const struct {
    const char *what;
    const char *body;
    bool set;
  } cases[] = {
      {"iorlw after movlw", "\tiorlw 5\n\tmovlw 3\n\tiorlw 0\n", false},
      {"iorlw after iorlw", "\tmovlw 3\n\tiorlw 5\n\tiorlw 0\n", true},
      {"movf f,w, then a movwf", "\tmovf 0x10,w,c\n\tmovwf 0x11,c\n\tiorlw 0\n", true},
      {"movf f,f writes no W", "\tmovf 0x10,f,c\n\tiorlw 0\n", false},
      {"a write of W that may be skipped", "\tbtfsc 0x10,1,c\n\tmovf 0x10,w,c\n\tiorlw 0\n", false},
      {"a label between", "\tmovf 0x10,w,c\nl1:\n\tiorlw 0\n", false},
  };
  for (const auto &c : cases) {
    AsmResult r = assemble(std::string("\tpsect\ttext0,class=CODE,delta=1,reloc=2\n") + c.body);
    ASSERT_EQ(0, r.status) << c.what;
    AsmSymbol *p = psect("text0");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.set, flags_set_by_w_write(p->s_psect->p_list.tail.prev)) << c.what;
  }
}

// What the forward tracking forgets when a register is written.
TEST_F(Track, WritesForgetTheCopyInW) {
  AsmNode *n = query("q:\tmovwf 0x10,c\n\tmovwf 0x11,c\n\tmovwf 0xFEF,c\n\tmovlw 7\n");
  ASSERT_NE(nullptr, n);
  AsmNode *other = n->next, *indirect = other->next, *literal = indirect->next;
  track_reset();
  set_w(track_operand1(n), true);
  EXPECT_EQ(uint32_t{2}, kor18_track.wCopy.form);
  note_write(track_operand1(other));  // another address
  EXPECT_EQ(uint32_t{2}, kor18_track.wCopy.form);
  note_write(track_operand1(indirect));  // through FSR0: any register
  EXPECT_EQ(uint32_t{0}, kor18_track.wCopy.form);
  set_w(track_operand1(literal), false);
  EXPECT_TRUE(w_is_constant());
  EXPECT_EQ(7, w_constant());
  set_w(track_operand1(n), false);  // a copy keeps the literal
  EXPECT_TRUE(w_is_constant());
  note_write(track_operand1(n));
  EXPECT_EQ(uint32_t{0}, kor18_track.wCopy.form);
  forget_all();
  EXPECT_FALSE(w_is_constant());
}

// Operands are equal by their expressions, with X & 255 standing for X,
// and by the same access.
TEST_F(Track, OperandEquality) {
  AsmNode *n = query("q:\tmovwf x&255,c\n\tmovwf x,c\n\tmovwf x,b\n\tmovwf x+1,c\nx equ 0x20\n");
  ASSERT_NE(nullptr, n);
  Kor18Operand masked = track_operand1(n), plain = track_operand1(n->next),
               banked = track_operand1(n->next->next), other = track_operand1(n->next->next->next);
  EXPECT_TRUE(track_operandsEqual(masked, plain));
  EXPECT_FALSE(track_operandsEqual(plain, banked));
  EXPECT_FALSE(track_operandsEqual(plain, other));
}

}  // namespace
