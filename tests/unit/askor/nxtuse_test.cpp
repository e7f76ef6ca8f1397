// The next-use analysis: whether W, a flag or the page may be read after a
// node before it is written, asked of the nodes of a small psect (the first
// node after the label "at").
#include <cstring>

#include "harness.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "nodes.h"
#include "symtab.h"

namespace {

class Nxtuse : public AskorTest {};

struct Case {
  const char *what;
  MidrangeResource resource;
  const char *code;  // "at:" names the node the question starts at
  bool used;
};

const Case kCases[] = {
    {"a load overwrites W", KM_RES_W, "at:\n\tmovlw 1\n\treturn\n", false},
    {"a store reads W", KM_RES_W, "at:\n\tmovwf y\n\treturn\n", true},
    {"a return hands W back", KM_RES_W, "at:\n\treturn\n", true},
    {"a return marked W free does not", KM_RES_W, "at:\n\treturn\t;W free\n", false},
    {"rrf reads the carry", KM_RES_C, "at:\n\trrf y,f\n\treturn\n", true},
    {"addwf writes the carry", KM_RES_C, "at:\n\taddwf y,f\n\trrf y,f\n\treturn\n", false},
    {"a read of STATUS reads the flags", KM_RES_Z, "at:\n\tmovf 3,w\n\treturn\n", true},
    {"a jump to start ends the flow", KM_RES_W, "at:\n\tgoto start\n", false},
    {"the end of the psect may go anywhere", KM_RES_W, "at:\n\tnop\n", true},
    {"both ways of a skipped jump: neither reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovlw 2\n\treturn\nl1:\n\tmovlw 1\n\treturn\n", false},
    {"both ways of a skipped jump: the jump's target reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovlw 2\n\treturn\nl1:\n\tmovwf y\n\treturn\n", true},
    {"both ways of a skipped jump: the fall-through reads", KM_RES_W,
     "at:\n\tbtfsc y,0\n\tgoto l1\n\tmovwf y\n\treturn\nl1:\n\tmovlw 1\n\treturn\n", true},
    {"a called function is asked", KM_RES_W,
     "at:\n\tfcall fn\n\treturn\nfn:\n\tmovwf y\n\treturn\n", true},
    {"the page after a far call to another psect", KM_RES_PAGE, "at:\n\tfcall far\n\treturn\n",
     false},
    {"the page at a goto within the psect", KM_RES_PAGE, "at:\n\tgoto at\n", true},
};

TEST_F(Nxtuse, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    AskorOptions o;
    o.chip = "16F2A08";
    std::string source = std::string("\tglobal start\n\tpsect\tbssCOMMON,class=COMMON,space=1\n") +
                         "y:\tds 1\n\tpsect\tfarp,class=CODE,delta=2\nfar:\n\treturn\n" +
                         "\tpsect\ttext,class=CODE,delta=2\n" + c.code;
    AsmResult r = assemble(source, o);
    ASSERT_EQ(0, r.status) << r.messages.front();
    AsmSymbol *at = find_symbol("at");
    ASSERT_TRUE(at && at->s_labelNode);
    EXPECT_EQ(c.used, nxtuse(c.resource, at->s_labelNode->next, nullptr));
  }
}

}  // namespace

namespace {

class Hooks : public AskorTest {};

// The costs of a call and a jump by core and number of page bits, and the
// procedure labels the node makers give.
TEST_F(Hooks, CostsAndProcedureLabels) {
  AskorOptions o;
  o.chip = "16F2A08";  // KOR14, two page bits
  ASSERT_EQ(0, assemble("\tpsect\ttext,class=CODE,delta=2\nat:\n\treturn\n", o).status);
  EXPECT_EQ(6u, jump_cost());
  AsmNode *pl = new_pl_label();
  ASSERT_TRUE(pl->op_label);
  EXPECT_EQ(0, strncmp(pl->op_label->s_name, "PL", 2));
  EXPECT_EQ(uint32_t{SYM_REFS_PERMANENT}, pl->op_label->s_refs);
  AsmNode *j = make_ljmp(pl);
  EXPECT_EQ(pl, jump_target(j));
  ASSERT_EQ(1u, pl->op_refs.size());
  EXPECT_EQ(j, pl->op_refs.front());
  AsmNode *c = make_fcall(pl);
  EXPECT_TRUE(is_call(c));
  EXPECT_EQ(0x900, c->op_subop);
  EXPECT_TRUE(is_return(make_return()));
  o.chip = "16F84A";  // one page
  ASSERT_EQ(0, assemble("\tpsect\ttext,class=CODE,delta=2\nat:\n\treturn\n", o).status);
  EXPECT_EQ(4u, jump_cost());
}

// Where a skip lands, and which instructions procedural abstraction may
// move.
TEST_F(Hooks, SkipLandingsAndCandidates) {
  AskorOptions o;
  o.chip = "16F2A08";
  std::string source =
      "\tpsect\ttext,class=CODE,delta=2,merge=1\nl0:\n\tbtfsc 3,2\n\tincf 0x20,f\nland:\n"
      "\tmovlw 1\n\tnop\n\tmovwf 0x21\n\treturn\n";
  ASSERT_EQ(0, assemble(source, o).status);
  AsmNode *land = find_symbol("land")->s_labelNode;
  AsmNode *movlw = land->next;
  EXPECT_TRUE(follows_skip(movlw));
  EXPECT_TRUE(follows_skip(land));  // a label that is not global
  EXPECT_FALSE(follows_skip(movlw->next));
  EXPECT_FALSE(pa_candidate(movlw));        // a nop follows it
  EXPECT_FALSE(pa_candidate(movlw->next));  // the nop
  EXPECT_TRUE(pa_candidate(movlw->next->next));
  AsmNode *skip = find_symbol("l0")->s_labelNode->next;
  EXPECT_TRUE(same_instruction(skip, skip));
  EXPECT_FALSE(same_instruction(movlw, movlw));  // only jumps and skips
}

}  // namespace
