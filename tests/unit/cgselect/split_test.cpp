// The split of statements that no rule covers whole (split.cpp), on the
// small machine description of test.rules: a covered statement stays as
// it is, the value of an assignment goes first through a temporary, and
// nothing is taken out of the operands of an operator that orders them.
#include <gtest/gtest.h>

#include "select_fixture.h"

#include "vector.h"

#include "cg_split.h"

namespace {

class Split : public SelectTest {
 protected:
  // The statements the tree becomes.
  std::vector<CgNode *> split(CgNode *tree) {
    vector *list = vec_new();
    vec_add(list, tree);
    splitLowered(f, list, 0);
    std::vector<CgNode *> out;
    for (uint32_t i = 0; i < vec_size(list); ++i)
      out.push_back(static_cast<CgNode *>(vec_elementAt(list, i)));
    vec_destroy(list);
    return out;
  }
  bool covered(CgNode *tree) {
    return cg_select(tree, CG_GOAL_STATEMENT, cg_run.funcAvailRegs) == LT_OK;
  }
};

TEST_F(Split, ACoveredStatementStaysAsItIs) {
  CgNode *t = op("=", id(x), id(y));
  std::vector<CgNode *> out = split(t);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], t);
  treeFree(t);
}

// x = (y = 5): the value goes into a temporary, which y and x then take
TEST_F(Split, TheValueOfAnAssignmentGoesThroughATemporary) {
  CgNode *t = op("=", id(x), op("=", id(y), num(5, cg_types.t_uchar)));
  ASSERT_FALSE(covered(t));
  std::vector<CgNode *> out = split(t);
  ASSERT_EQ(out.size(), 3u);
  for (CgNode *s : out) {
    EXPECT_EQ(s->t_op, ASSIGN);
    EXPECT_TRUE(covered(s));
  }
  // t = 5; y = t; x = t
  CgSymbol *temp = out[0]->t_left->t_sym;
  ASSERT_NE(temp, nullptr);
  EXPECT_NE(temp, x);
  EXPECT_NE(temp, y);
  EXPECT_EQ(out[0]->t_right->t_op, CONST);
  EXPECT_EQ(out[1]->t_left->t_sym, y);
  EXPECT_EQ(out[1]->t_right->t_sym, temp);
  EXPECT_EQ(out[2]->t_left->t_sym, x);
  EXPECT_EQ(out[2]->t_right->t_sym, temp);
  for (CgNode *s : out) treeFree(s);
}

// x = (y = 5, x): the comma fixes the order of its operands, so nothing
// is taken out of them; the statement stays whole (and uncovered)
TEST_F(Split, NothingLeavesTheOperandsOfAComma) {
  CgNode *t =
      op(",", op("=", id(y), num(5, cg_types.t_uchar)), id(x), cg_types.t_uchar);
  CgNode *s = op("=", id(x), t);
  std::vector<CgNode *> out = split(s);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], s);
  treeFree(s);
}

}  // namespace
