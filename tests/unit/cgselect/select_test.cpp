// The labeller and its drivers on the test machine description: first-fit
// selection in run order, backtracking when registers are short, the
// results and the needed set, the failure memo, the messages of the
// selector, the transition hash, and the rewrite driver.
#include "select_fixture.h"

#include "alert.h"
#include "matrix.h"
#include "vector.h"

#include "cg_pred.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_tree.h"
#include "standins.h"

namespace {

class Select : public SelectTest {};

TEST_F(Select, TheFirstRuleThatLabelsWinsOverAShorterLaterOne) {
  // x = x + 1: the general "add a constant" rule comes before "increment"
  cg_run.modeWord = 1u << cg_modeBit("LFSROK");
  EXPECT_EQ("\tmovf\t_x,w\n\taddlw\t01h\n\tmovwf\t_x\n",
            code(op("=", id(x), op("+", id(x), num(1, cg_types.t_uchar)))));
  // without the mode bit that rule is no candidate: the next one in the run
  cg_run.modeWord = 0;
  EXPECT_EQ("\tmovf\t_x,w\n\tincf\twreg,w\n\tmovwf\t_x\n",
            code(op("=", id(x), op("+", id(x), num(1, cg_types.t_uchar)))));
  EXPECT_TRUE(cgtest_messages().empty());
}

TEST_F(Select, ShortOfRegistersTheSelectorBacktracksToAnotherRule) {
  CgNode *t = op("=", id(x), id(y));
  EXPECT_EQ("\tmovf\t_y,w\n\tmovwf\t_x\n", code(t));
  // without W the store through W fails; the copy that needs no register wins
  bitset_copy(&cg_run.funcAvailRegs, allBut({1}));
  EXPECT_EQ("\tmovff\t_y,_x\n", code(op("=", id(x), id(y))));
}

TEST_F(Select, AnOperandTheRuleDoesNotLookAtWritesNothing) {
  // the first rule for "=|" labelled y into W before it failed on x; the
  // rule that matched leaves y alone, and y's load is not written
  EXPECT_EQ("\tbsf\t_x,0\n", code(op("=|", id(x), id(y))));
  EXPECT_TRUE(cgtest_messages().empty());
}

struct ResultCase {
  const char *what;
  int tree;  // which tree below
  uint32_t goal;
  bool withoutW;
  uint8_t result;
  std::vector<uint32_t> needed;
};

class Results : public Select, public ::testing::WithParamInterface<ResultCase> {
 protected:
  CgNode *tree(int which) {
    switch (which) {
      case 0:  // no rule for "/"
        return op("=", id(x), op("/", id(x), id(y)));
      case 1:  // only W can negate
        return op("=", id(x), op("-U", id(y)));
      case 2:  // both operands of "&" want W: no order works
        return op("&", id(x), id(y));
      case 3:
        return op("=", id(x), op("&", id(x), id(y)));
      default:
        return nullptr;
    }
  }
};

TEST_P(Results, OfASelection) {
  const ResultCase &c = GetParam();
  bitset *avail = c.withoutW ? allBut({1}) : allBut({});
  EXPECT_EQ(c.result, cg_select(tree(c.tree), c.goal, avail));
  std::vector<uint32_t> needed;
  for (uint32_t r = 0; r < BITSET_CAPACITY; ++r)
    if (bitset_contains(cg_label.needed, r)) needed.push_back(r);
  EXPECT_EQ(c.needed, needed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Results,
    ::testing::Values(
        ResultCase{"no rule", 0, CG_GOAL_STATEMENT, false, LT_NOMATCH, {}},
        ResultCase{"W missing", 1, CG_GOAL_STATEMENT, true, LT_NEEDREGS, {1}},
        ResultCase{"W there", 1, CG_GOAL_STATEMENT, false, LT_OK, {}},
        ResultCase{"no order", 2, NT_WBYTE, false, LT_NOORDER, {1}},
        // a failure below joins the reasons of the rules above,
        // less "no rule matches"
        ResultCase{"no order below", 3, CG_GOAL_STATEMENT, false, LT_NEEDREGS | LT_NOREGS, {1}}));

TEST_F(Select, RegistersThatAreReservedCannotBeHad) {
  // a byte loaded into W while W is reserved and not available: result 4
  CgNode *n = id(y);
  cg_select(n, CG_GOAL_STATEMENT, regs({}));  // sets up the memo and the needed set
  EXPECT_EQ(LT_NOREGS, cg_labelTree(n, NT_WBYTE, regs({13}), regs({1}), regs({})));
  EXPECT_TRUE(bitset_contains(cg_label.needed, 1));
  // with nothing reserved the same lack is one of registers: result 2
  EXPECT_EQ(LT_NEEDREGS, cg_labelTree(n, NT_WBYTE, regs({13}), regs({}), regs({})));
}

TEST_F(Select, ACallShortOfRegistersEndsTheSearchAtOnce) {
  f->s_regs = regs({13});
  CgNode *call = op("(", id(f));
  EXPECT_EQ(LT_OK, cg_select(call, CG_GOAL_STATEMENT, allBut({})));
  // without btemp the call rule fails, and the fallback after it is not tried
  CgNode *again = op("(", id(f));
  EXPECT_EQ(LT_NEEDREGS, cg_select(again, CG_GOAL_STATEMENT, allBut({13})));
  EXPECT_TRUE(cg_label.callSeen);
  EXPECT_EQ(CG_GOAL_STATEMENT, again->t_goal);
  EXPECT_TRUE(bitset_queryEqual(regs({13}), cg_label.needed));
  // the tracker learns from the callee's exit summary: f changes the bank
  trackedState.used = 1;
  trackedState.known = 63;
  f->s_unchanged = 0;
  cg_emitTree(call);
  EXPECT_EQ("\tcall\t_f\n", output());
  EXPECT_EQ(0u, trackedState.known & 63);
}

TEST_F(Select, FailuresAreRemembered) {
  int asked = 0;
  standin_target.predicate = [&](uint32_t, CgNode *) {
    ++asked;
    return false;
  };
  // x ^= 3: the toggle rule asks the target whether 3 has one bit
  CgNode *t = op("=^", id(x), num(3, cg_types.t_uchar));
  bitset *avail = allBut({});
  EXPECT_EQ(LT_NOMATCH, cg_select(t, CG_GOAL_STATEMENT, avail));
  EXPECT_EQ(1, asked);
  // the same question again, with equal sets made anew: the memo answers
  EXPECT_EQ(LT_NOMATCH, cg_labelTree(t, CG_GOAL_STATEMENT, allBut({}), regs({}), regs({})));
  EXPECT_EQ(1, asked);
  // other sets are another question
  EXPECT_EQ(LT_NOMATCH, cg_labelTree(t, CG_GOAL_STATEMENT, allBut({13}), regs({}), regs({})));
  EXPECT_EQ(2, asked);
  // a new selection starts with an empty memo
  EXPECT_EQ(LT_NOMATCH, cg_select(t, CG_GOAL_STATEMENT, avail));
  EXPECT_EQ(3, asked);
}

TEST_F(Select, ARememberedLackOfRegistersGivesBackTheNeededSet) {
  CgNode *t = op("=", id(x), op("-U", id(y)));
  EXPECT_EQ(LT_NEEDREGS, cg_select(t, CG_GOAL_STATEMENT, allBut({1})));
  bitset_empty(&cg_label.needed);
  EXPECT_EQ(LT_NEEDREGS, cg_labelTree(t, CG_GOAL_STATEMENT, allBut({1}), regs({}), regs({})));
  EXPECT_TRUE(bitset_queryEqual(regs({1}), cg_label.needed));
}

TEST_F(Select, NoCodeIsReportedOncePerPosition) {
  CgNode *a = op("=", id(x), op("/", id(x), id(y)));
  CgNode *b = op("=", id(x), op("/", id(x), id(y)));
  a->t_line = b->t_line = 7;
  a->t_file = b->t_file = "one.c";
  EXPECT_EQ("", code(a));
  EXPECT_EQ("", code(b));
  EXPECT_EQ(std::vector<int>({712}), numbers());
  b->t_line = 8;
  code(b);
  EXPECT_EQ(std::vector<int>({712}), numbers());
}

TEST_F(Select, AVeryDeepTreeIsReportedAndStillSelected) {
  CgNode *value = id(y);
  for (int i = 0; i < 1100; ++i) value = op("-U", value);
  std::string text = code(op("=", id(x), value));
  std::vector<int> n = numbers();
  ASSERT_FALSE(n.empty());
  for (int m : n) EXPECT_EQ(701, m);
  EXPECT_EQ(0u, text.find("\tmovf\t_y,w\n\tnegf\twreg\n"));
  size_t negations = 0;
  for (size_t p = text.find("negf"); p != std::string::npos; p = text.find("negf", p + 1))
    ++negations;
  EXPECT_EQ(1100u, negations);
  EXPECT_EQ(text.size() - 10, text.rfind("\tmovwf\t_x\n"));
}

TEST_F(Select, InlineAssemblyAndEmptyTrees) {
  CgNode *a = nodeNew();
  a->t_op = OP_ASM;
  a->t_asm = "nop\n";
  EXPECT_EQ(LT_OK, cg_select(a, CG_GOAL_STATEMENT, regs({})));
  cg_genTree(a);
  EXPECT_NE(std::string::npos, output().find("nop\n"));
  CgNode *e = nodeNew();
  e->t_op = EMPTY;
  EXPECT_EQ("", code(e));
  EXPECT_TRUE(cgtest_messages().empty());
}

TEST_F(Select, ARuleCanInsistOnOneRuleForAChild) {
  uint32_t zero = 0;
  for (uint32_t p = 1; p < cg_md.patternCount; ++p)
    if ((cg_md.patterns[p].flags & PAT_RANGE) && cg_md.patterns[p].lo == 0 &&
        cg_md.patterns[p].hi == 0)
      zero = p;
  ASSERT_NE(0u, zero);
  // the nonterminal that stands for that rule matches only its operator
  EXPECT_EQ(-static_cast<int32_t>(zero), cg_matchState(CG_NT_LAST + 1 + zero, CONST));
  EXPECT_EQ(0, cg_matchState(CG_NT_LAST + 1 + zero, ID));
  EXPECT_EQ("\tretlw\t0\n", code(op(")", num(0, cg_types.t_uchar))));
  // a constant outside the rule's range does not match it
  EXPECT_EQ("", code(op(")", num(1, cg_types.t_uchar))));
  EXPECT_EQ(std::vector<int>({712}), numbers());
}

TEST_F(Select, TheTransitionHashFindsEveryRunOfTheTable) {
  // every occupied slot is found again from its own keys, and a key that
  // is not there ends at an empty slot
  uint32_t occupied = 0;
  for (uint32_t s = 0; s < CG_HASH_SLOTS; ++s) {
    const CgTransition &t = cg_md.transitions[s];
    if (t.next == 0) continue;
    ++occupied;
    EXPECT_EQ(t.next,
              cg_matchState(static_cast<uint32_t>(t.nonterminal), static_cast<uint32_t>(t.op)));
  }
  EXPECT_LT(occupied, CG_HASH_SLOTS);
  EXPECT_EQ(0, cg_matchState(CG_GOAL_STATEMENT, opFromToken("/")));
  // record 0 is never a candidate
  for (uint32_t i = 1; i < cg_md.candidateCount; ++i) EXPECT_NE(0, cg_md.candidates[i]);
}

TEST_F(Select, RegisterSetsOfALevel) {
  CgNode *load = id(w2);
  ASSERT_EQ(LT_OK, cg_select(op("=", id(w), load), CG_GOAL_STATEMENT, allBut({})));
  // the word lands in the first pair: the chain level's allocated register
  ASSERT_EQ(2u, load->t_nlevel);
  EXPECT_EQ(64u, load->t_alloc[1]);
  EXPECT_EQ(64u, load->t_ret[1]);
  EXPECT_EQ(64u, cg_resultReg(load));
  EXPECT_TRUE(bitset_queryEqual(regs({13, 14}), load->t_result));
  EXPECT_TRUE(bitset_queryEqual(regs({13, 14}), load->t_used));
  uint32_t last = 0;
  bitset *named = cg_operandRegs(load, 1, &last);
  EXPECT_EQ(64u, last);
  EXPECT_TRUE(bitset_queryEqual(regs({13, 14}), named));
}

TEST_F(Select, RecursiveCallsThatMayClobberAnOperandAreReported) {
  CgSymbol *rec = global("_rec", typeDerive(cg_types.t_uchar, T_FTN));
  rec->s_track |= TR_FORCED_REENT;
  CgNode *call = op("(", id(rec), nullptr, cg_types.t_uchar);
  CgNode *sum = op("+", call, id(y));
  bitset_add(&call->t_result, 1);
  bitset_add(&sum->t_right->t_result, 13);
  // right first: the call is evaluated second and may clobber btemp
  treeWalk(WALK_POST_RL, f, sum, cg_checkRecursion, false, false, true);
  EXPECT_NE(0u, sum->t_flag & NF_RECURSIVE);
  EXPECT_EQ(std::vector<int>({2033}), numbers());
  // left first: the call goes before the other operand
  CgNode *sum2 = op("+", op("(", id(rec), nullptr, cg_types.t_uchar), id(y));
  bitset_add(&sum2->t_left->t_result, 1);
  bitset_add(&sum2->t_right->t_result, 13);
  sum2->t_flag |= NF_LEFTFIRST;
  sum2->t_line = 99;
  treeWalk(WALK_POST_RL, f, sum2, cg_checkRecursion, false, false, true);
  EXPECT_TRUE(numbers().empty());
}

// ---------------------------------------------------------------------------
// Rewrite rules

TEST_F(Select, RewritesApplyUntilNoneDoes) {
  // (5 + 0) becomes 5, also below the top of a tree
  CgNode *t = op("=", id(x), op("+", num(5, cg_types.t_int), num(0, cg_types.t_int)));
  CgNode *r = cg_rewrite(t);
  EXPECT_EQ(t, r);
  ASSERT_EQ(CONST, r->t_right->t_op);
  EXPECT_EQ(5, r->t_right->t_val);
  CgNode *alone = op("+", num(5, cg_types.t_int), num(0, cg_types.t_int));
  alone->t_comment = "the sum";
  CgNode *replaced = cg_rewrite(alone);
  ASSERT_EQ(CONST, replaced->t_op);
  EXPECT_STREQ("the sum", replaced->t_comment);
  // a tree no rule applies to comes back as it is
  CgNode *plain = op("+", id(x), id(y));
  EXPECT_EQ(plain, cg_rewrite(plain));
  EXPECT_FALSE(cg_label.inRewrite);
  EXPECT_TRUE(cgtest_messages().empty());
}

TEST_F(Select, ARewriteThatKeepsApplyingIsARewriteLoop) {
  EXPECT_EXIT(
      {
        alert_setFunc([](const char *line) { fputs(line, stderr); });
        cg_rewrite(op("%", id(x), num(0, cg_types.t_int)));
        exit(0);
      },
      ::testing::ExitedWithCode(1), "\\(1059\\) rewrite loop");
}

}  // namespace
