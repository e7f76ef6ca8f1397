// The instruction statements: the nodes they make, their destinations and
// operand forms, and the errors of the grammar.
#include "harness.h"
#include "midrange_grammar.h"
#include "midrange_tokens.h"
#include "nodes.h"
#include "symtab.h"

namespace {

// Fixture whose nodes() assembles a fragment and hands back pointers to the assembler's own nodes,
// in list order. The messages and status of that run stay in result, and each further call of
// nodes() overwrites them.
class Grammar : public AskorTest {
 protected:
  // The instruction nodes of the psect "text" after assembling `lines`.
  std::vector<AsmNode *> nodes(const std::string &lines, const char *chip = "16F84A") {
    AskorOptions o;
    o.chip = chip;
    result = assemble("\tpsect\ttext,class=CODE,delta=2\n" + lines, o);
    std::vector<AsmNode *> out;
    // Without a psect "text" the vector stays empty, so the tests assert its size before they
    // index it.
    if (AsmSymbol *p = psect("text"))
      for (AsmNode *n = node_first(p->s_psect->p_list); !node_isEnd(n); n = n->next)
        out.push_back(n);
    return out;
  }
  AsmResult result;
};

TEST_F(Grammar, Destinations) {
  std::vector<AsmNode *> n = nodes("\tmovwf 0x20,w\n\tmovf 0x20\n\tmovf 0x20,0\n\tmovf 0x20,1\n");
  ASSERT_EQ(4u, n.size());
  // movwf to W is movf to W.
  EXPECT_EQ(static_cast<uint32_t>(KM_MOVF), n[0]->op_type);
  EXPECT_EQ(16u, n[0]->op_subop);
  EXPECT_EQ(static_cast<uint32_t>(KM_W), n[0]->op_dest);
  // With no destination written, movf goes to the file register; the numbers 0 and 1 select W and
  // F.
  EXPECT_EQ(static_cast<uint32_t>(KM_F), n[1]->op_dest);
  EXPECT_EQ(static_cast<uint32_t>(KM_W), n[2]->op_dest);
  EXPECT_EQ(static_cast<uint32_t>(KM_F), n[3]->op_dest);
  EXPECT_EQ(0, result.status);
}

// Both statements are reported yet still leave a node: clrf keeps the W it was given, while the
// unparsable 2 leaves movf with the default F.
TEST_F(Grammar, BadDestinations) {
  std::vector<AsmNode *> n = nodes("\tclrf 0x20,0\n\tmovf 0x20,2\n");
  ASSERT_EQ(2u, n.size());
  EXPECT_TRUE(result.said("source.as: 2: (851) illegal destination"));
  EXPECT_EQ(static_cast<uint32_t>(KM_W), n[0]->op_dest);
  EXPECT_TRUE(result.said("source.as: 3: (876) syntax error"));
  EXPECT_EQ(static_cast<uint32_t>(KM_F), n[1]->op_dest);
}

TEST_F(Grammar, AWriteOfTheProgramCounterMarksAJumpTable) {
  // (The first nodes of a psect are protected up to its first label.)
  std::vector<AsmNode *> n =
      nodes("L0:\n\tincfsz 2,f\n\tnop\n\taddwf 1+1,f\n\tretlw 1\nL1:\n\tnop\n");
  // The two labels have nodes as well, n[0] and n[5], beside the five instructions. The operand
  // 1+1 counts as address 2, so addwf is marked and the mark carries on to retlw; incfsz on the
  // same address starts no table.
  ASSERT_EQ(7u, n.size());
  EXPECT_FALSE(n[1]->op_flags & ASM_OP_SWITCH);
  EXPECT_FALSE(n[2]->op_flags & ASM_OP_SWITCH);
  EXPECT_TRUE(n[3]->op_flags & ASM_OP_SWITCH);
  EXPECT_TRUE(n[4]->op_flags & ASM_OP_SWITCH);
  // A label ends the table.
  EXPECT_FALSE(n[6]->op_flags & ASM_OP_SWITCH);
}

TEST_F(Grammar, IndirectForms) {
  std::vector<AsmNode *> n =
      nodes("\tmoviw fsr1--\n\tmovwi 3[fsr0]\n\taddfsr fsr1,-2\n", "16F1E20");
  ASSERT_EQ(3u, n.size());
  EXPECT_EQ(ASM_OPND_FSR, n[0]->op_kind1);
  // The FSR forms hold the mode in op_expr1 and the FSR number in op_expr2; the indexed form holds
  // its offset, here 3, in op_expr1 instead.
  EXPECT_EQ(KM_MODE_POSTDEC, n[0]->op_expr1.v_offs);
  EXPECT_EQ(1, n[0]->op_expr2.v_offs);
  EXPECT_EQ(static_cast<uint32_t>(KM_W), n[0]->op_dest);
  EXPECT_EQ(ASM_OPND_FILE, n[1]->op_kind1);
  EXPECT_EQ(3, n[1]->op_expr1.v_offs);
  EXPECT_EQ(0, n[1]->op_expr2.v_offs);
  EXPECT_EQ(0u, n[1]->op_dest);
  EXPECT_EQ(1, n[2]->op_expr1.v_offs);
  EXPECT_EQ(0, result.status);
}

TEST_F(Grammar, InstructionsOfOtherCores) {
  // On a mid-range core fsr0 is a symbol: no indirect form parses.
  std::vector<AsmNode *> n = nodes("\tmoviw ++fsr0\n\taddfsr 0,1\n\taddwfc 0x20,f\n");
  EXPECT_TRUE(result.said("source.as: 2: (876) syntax error"));
  EXPECT_TRUE(result.said("source.as: 3: (849) illegal instruction for this processor"));
  EXPECT_TRUE(result.said("source.as: 4: (849) illegal instruction for this processor"));
  // The syntax error makes no node, but the two illegal instructions do, and addwfc is stored
  // under the type of addwf.
  ASSERT_EQ(2u, n.size());
  EXPECT_EQ(static_cast<uint32_t>(KM_ADDFSR), n[0]->op_type);
  EXPECT_EQ(static_cast<uint32_t>(KM_ADDWF), n[1]->op_type);
  n = nodes("\taddfsr 2,1\n\tmovi_op 2,1,1\n", "16F1E20");
  EXPECT_TRUE(result.said("source.as: 2: (847) operand error"));
  EXPECT_TRUE(result.said("source.as: 3: (1338) operand must be a 1-bit wide value"));
  EXPECT_EQ(2u, n.size());
}

TEST_F(Grammar, BitOperationsRememberTheirMacro) {
  std::vector<AsmNode *> n = nodes("setz macro\n\tbsf 3,2\n\tendm\n\tsetz\n\tbsf 3,2\n");
  AsmNode *first = nullptr, *second = nullptr;
  // A bsf is looked up under KM_BCF as well. The macro's expansion precedes the plain bsf, so it
  // is the first match.
  for (AsmNode *x : n)
    if (x->op_type == KM_BCF) (first ? second : first) = x;
  ASSERT_NE(nullptr, second);
  ASSERT_NE(nullptr, first->op_macro);
  EXPECT_STREQ("setz", first->op_macro->s_name);
  EXPECT_EQ(nullptr, second->op_macro);
}

}  // namespace
