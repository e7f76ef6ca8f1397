// The block optimiser on small functions written as p-code statement
// trees: the flow clean-ups (branches to the next block, empty and
// unreachable blocks, identical blocks), the constants that tracked
// variables carry from block to block and within a block, the removal of
// dead stores, the caps of the variable tracking, and the replacement of
// a variable by a constant in one tree; and the cutting of long chains of
// assignments before the trees are split into blocks.
#include <string>
#include <vector>

#include "fixture.h"

#include "cg_block.h"
#include "cg_funcrec.h"
#include "cg_passsteps.h"
#include "matrix.h"

namespace {

class BlockOpt : public LowerTest {
 protected:
  void SetUp() override {
    LowerTest::SetUp();
    rec = new CgFuncRec{};
    rec->f_tracked = vec_new();
    rec->f_replaced = matrix_new(1);
    rec->f_labels = matrix_new(1);
    rec->f_blocks = vec_new();
    rec->f_trees = vec_new();
    rec->f_funcsym = fn;
    fn->s_funcrec = rec;
    // autos of the function: i, j, k (16 bits)
    for (const char *name : {"_i", "_j", "_k"}) local(name);
  }
  void TearDown() override {
    cg_run.mintvg = 0;
    LowerTest::TearDown();
  }

  CgSymbol *local(const char *name) {
    CgSymbol *s = cgtest_global(name, typeFromString("i"));
    s->s_storage = ST_AUTO;
    s->s_owner = fn;
    return s;
  }

  // The function's trees, split into blocks and optimised.
  void optimise(const std::vector<std::string> &trees) {
    for (const std::string &t : trees) vec_add(rec->f_trees, tree(t));
    funcSplitBlocks(fn);
    blockOptimise(fn);
  }
  CgBlock *block(uint32_t i) { return static_cast<CgBlock *>(vec_elementAt(rec->f_blocks, i)); }
  uint32_t blocks() { return vec_size(rec->f_blocks); }

  // Every tree of every block in order, as text.
  std::string text() {
    std::string s;
    for (uint32_t i = 0; i < blocks(); ++i)
      for (CgNode *t : block(i)->b_trees) {
        if (!s.empty()) s += "; ";
        if (t->t_op == CBRANCH)
          s += "$(" + treeText(t->t_left) + ")";
        else
          s += treeText(t);
      }
    return s;
  }

  CgFuncRec *rec = nullptr;
};

// What a function's trees become.
TEST_F(BlockOpt, TreesAfterOptimisation) {
  struct {
    const char *what;
    std::vector<std::string> trees;
    const char *expected;
  } cases[] = {
      {"a branch to the next block goes; an effect of its condition stays",
       {"$ != = _a -> 5 `i -> 0 `i 1", ":U 1", "= _b -> 2 `i"},
       "=(a,5); =(b,2)"},
      {"a branch to the next block without effects leaves nothing",
       {"$ != _a -> 0 `i 1", ":U 1", "= _b -> 2 `i"},
       "=(b,2)"},
      {"a block no path reaches goes",
       {"= _a -> 1 `i", "$U 2", ":U 1", "= _a -> 7 `i", ":U 2", "= _b -> 2 `i"},
       "=(a,1); =(b,2)"},
      {"a constant set in the block replaces the later reads; the dead store goes",
       {"= _i -> 5 `i", "= _a + _i -> 1 `i"},
       "=(a,6)"},
      {"both predecessors set 5: the join reads 5",
       {"$ != _a -> 0 `i 1", "= _i -> 5 `i", "= _c -> 1 `c", "$U 2", ":U 1", "= _i -> 5 `i",
        "= _c -> 2 `c", ":U 2", "= _b _i"},
       "$(!=(a,0)); =(c,1); =(c,2); =(b,5)"},
      {"both predecessors the same block: merged, and the branch to it goes",
       {"$ != _a -> 0 `i 1", "= _i -> 5 `i", "$U 2", ":U 1", "= _i -> 5 `i", ":U 2", "= _b _i"},
       "=(b,5)"},
      {"predecessors set 5 and 6: no constant at the join",
       {"$ != _a -> 0 `i 1", "= _i -> 5 `i", "$U 2", ":U 1", "= _i -> 6 `i", ":U 2", "= _b _i"},
       "$(!=(a,0)); =(i,5); =(i,6); =(b,i)"},
      {"a store nobody reads keeps only the effects of its value",
       {"= _i = _a -> 5 `i", "= _b -> 1 `i"},
       "=(a,5); =(b,1)"},
      {"a read before the set of a loop that enters the first block keeps the variable",
       {":U 1", "= _b _i", "= _i -> 0 `i", "$ != _a -> 0 `i 1", "= _c -> 1 `c"},
       "=(b,i); =(i,0); $(!=(a,0)); =(c,1)"},
      {"a loop block that sets the constant itself reads it on its next round",
       {"= _i -> 0 `i", ":U 1", "= _b _i", "= _i -> 0 `i", "$ != _a -> 0 `i 1", "= _c _i"},
       "=(b,0); $(!=(a,0)); =(c,0)"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    optimise(c.trees);
    EXPECT_EQ(c.expected, text());
  }
}

TEST_F(BlockOpt, AddressTakenVariableKeepsItsReads) {
  CgSymbol *i = symFind("_i");
  ASSERT_NE(nullptr, i);
  i->s_track |= T_ADDR;
  optimise({"= _i -> 5 `i", "= _a + _i -> 1 `i"});
  EXPECT_EQ("=(i,5); =(a,+(i,1))", text());
}

TEST_F(BlockOpt, ResultStoreToTheParameterAreaStays) {
  // The function's result goes back through its parameter area, which
  // nothing in the function reads afterwards.
  CgSymbol *area = local("_ret");
  area->s_storage = ST_PARAM;
  fn->s_parea = area;
  optimise({"= _i -> 5 `i", "= _ret + _i -> 1 `i"});
  EXPECT_EQ("=(ret,6)", text());
}

TEST_F(BlockOpt, InlineAssemblyKeepsEveryVariable) {
  // The assembly may change i; its set and its read both stay.
  vec_add(rec->f_trees, tree("= _i -> 5 `i"));
  CgNode *text = nodeNew();
  text->t_op = OP_ASM;
  text->t_asm = "\tincf\tf@i,f,c\n";
  text->t_type = cg_types.t_void;
  vec_add(rec->f_trees, text);
  optimise({"= _a _i", "$U 2", ":U 1", "= _a -> 1 `i", ":U 2", "= _b -> 2 `i"});
  ASSERT_EQ(2u, blocks());
  ASSERT_EQ(3u, block(0)->b_trees.size());
  EXPECT_EQ("=(i,5)", treeText(block(0)->b_trees[0]));
  EXPECT_EQ(OP_ASM, block(0)->b_trees[1]->t_op);
  EXPECT_EQ("=(a,i)", treeText(block(0)->b_trees[2]));
}

TEST_F(BlockOpt, VolatileVariableKeepsItsReads) {
  CgSymbol *v = cgtest_global("_vol", typeFromString("Vi"));
  v->s_storage = ST_AUTO;
  v->s_owner = fn;
  ASSERT_NE(0u, typeQualBits(v->s_type) & QUAL_VOLATILE);
  optimise({"= _vol -> 5 `i", "= _a _vol"});
  EXPECT_EQ("=(vol,5); =(a,vol)", text());
}

TEST_F(BlockOpt, IdenticalBlocksMapTheLaterToTheEarlier) {
  // Blocks 1 and 2 hold the same store and both go to label 3; nothing
  // else changes, so the later one stays and only its label leads on to
  // the earlier one.
  optimise({"$ != _b -> 0 `i 1", "= _a -> 1 `i", "$U 3", ":U 1", "= _a -> 1 `i", "$U 3", ":U 3",
            "= _b -> 2 `i"});
  ASSERT_EQ(4u, blocks());
  EXPECT_EQ(block(1), blockResolve(fn, block(2)->b_label));
  EXPECT_EQ(block(1), blockResolve(fn, 1));
  blockRetarget(fn);
  CgNode *branch = block(0)->b_trees.back();
  ASSERT_EQ(CBRANCH, branch->t_op);
  EXPECT_EQ(block(1)->b_label, branch->t_right->t_val);
}

TEST_F(BlockOpt, MergedBlockGoesWhenAnotherPassFollows) {
  // The replacement of i by 5 starts another pass: the branch leads to the
  // earlier block, which follows anyway, so it goes, and the later block,
  // left without predecessors, goes too.
  optimise({"= _i -> 5 `i", "$ != _b -> 0 `i 1", "= _a -> 1 `i", "$U 3", ":U 1", "= _a -> 1 `i",
            "$U 3", ":U 3", "= _b _i"});
  EXPECT_EQ("=(a,1); =(b,5)", text());
  for (uint32_t i = 0; i < blocks(); ++i) EXPECT_NE(1, block(i)->b_label);
}

TEST_F(BlockOpt, BranchKeptForAVolatileReadLeadsToTheMergedBlock) {
  // The two arms are the same; the branch to the later one stays, since
  // its condition reads a volatile object, and at output it names the
  // earlier arm, which the later one gave way to before it went.
  CgSymbol *vg = cgtest_global("_vg", typeFromString("Vi"));
  vg->s_flags |= ABSADDR;
  vg->s_absaddr = 0x100;
  optimise({"= _i -> 5 `i", "$ != _vg -> 0 `i 1", "= _a -> 1 `i", "$U 3", ":U 1", "= _a -> 1 `i",
            "$U 3", ":U 3", "= _b _i"});
  EXPECT_EQ("$(!=(vg,0)); =(a,1); =(b,5)", text());
  ASSERT_EQ(3u, blocks());
  blockRetarget(fn);
  CgNode *branch = block(0)->b_trees.back();
  ASSERT_EQ(CBRANCH, branch->t_op);
  EXPECT_EQ(block(1)->b_label, branch->t_right->t_val);
}

TEST_F(BlockOpt, FewerThanThreeBlocksAreNotMerged) {
  optimise({"= _a -> 1 `i", ":U 1", "= _a -> 1 `i"});
  ASSERT_EQ(2u, blocks());
  EXPECT_EQ(block(1), blockResolve(fn, 1));
}

TEST_F(BlockOpt, EmptyBlocksLeadingToEachOtherStay) {
  struct {
    const char *what;
    std::vector<std::string> trees;
    std::vector<int64_t> labels;
  } cases[] = {
      {"two", {"= _a -> 1 `i", ":U 1", "$U 2", ":U 2", "$U 1"}, {1, 2}},
      {"three", {"= _a -> 1 `i", ":U 1", "$U 2", ":U 2", "$U 3", ":U 3", "$U 1"}, {1, 2, 3}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    optimise(c.trees);
    for (int64_t label : c.labels) {
      CgBlock *b = blockResolve(fn, label);
      ASSERT_NE(nullptr, b);
      EXPECT_EQ(label, b->b_label);
    }
  }
}

TEST_F(BlockOpt, EmptyBlockIsBypassed) {
  // The branch to label 1 goes straight to label 2's block.
  optimise({"$ != _a -> 0 `i 1", "= _b -> 1 `i", "$U 3", ":U 1", "$U 2", ":U 3", "= _b -> 3 `i",
            ":U 2", "= _b -> 2 `i"});
  CgBlock *target = blockResolve(fn, 1);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(2, target->b_label);
  for (uint32_t i = 0; i < blocks(); ++i) EXPECT_NE(1, block(i)->b_label);
}

TEST_F(BlockOpt, OnlyFlowIsCleanedUpUnderMintvg) {
  cg_run.mintvg = 2;
  optimise({"= _i -> 5 `i", "$U 2", ":U 1", "= _a -> 7 `i", ":U 2", "= _a _i"});
  EXPECT_EQ("=(i,5); =(a,i)", text());
}

TEST_F(BlockOpt, TrackingIsCappedPerFunction) {
  struct {
    uint32_t vars, blocks, tracked;  // tracked: records per block (0: every block skipped)
  } cases[] = {{10, 250, 8}, {2, 2000, 0}, {1, 2000, 1}, {3, 20, 3}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.vars) + " variables, " + std::to_string(c.blocks) + " blocks");
    TearDown();
    SetUp();
    std::vector<std::string> trees;
    std::vector<std::string> names;
    for (uint32_t v = 0; v < c.vars; ++v) {
      names.push_back("_t" + std::to_string(v));
      local(names.back().c_str());
      trees.push_back("= " + names.back() + " -> 1 `i");
    }
    // A chain of blocks, each reading every variable.
    for (uint32_t b = 1; b < c.blocks; ++b) {
      trees.push_back(":U " + std::to_string(b));
      for (const std::string &n : names) trees.push_back("= _a + _a " + n);
    }
    optimise(trees);
    ASSERT_EQ(c.blocks, blocks());
    CgBlock *last = block(blocks() - 1);
    if (c.tracked == 0) {
      EXPECT_TRUE(last->b_flags & B_SKIP);
      // No constant reached the reads.
      EXPECT_EQ("=+(a," + names.back().substr(1) + ")", treeText(last->b_trees.back()));
      continue;
    }
    EXPECT_FALSE(last->b_flags & B_SKIP);
    ASSERT_EQ(c.vars, last->b_vars.size());
    for (uint32_t v = 0; v < c.vars; ++v)
      EXPECT_EQ(v >= c.tracked, (last->b_vars[v].v_skip & V_SKIP) != 0) << v;
  }
}

// A block far longer than 32767 trees: the constant set in its first tree
// reaches the read in its last one, and a variable set near the end is
// replaced only after its set.
TEST_F(BlockOpt, ConstantsReachTheEndOfAVeryLongBlock) {
  std::vector<std::string> trees{"= _i -> 5 `i"};
  for (int k = 0; k < 40000; ++k) trees.push_back("=+ _a -> 1 `i");
  trees.push_back("= _b _i");
  trees.push_back("= _j -> 3 `i");
  trees.push_back("= _c -> _j `c");
  optimise(trees);
  ASSERT_EQ(1u, blocks());
  const std::vector<CgNode *> &t = block(0)->b_trees;
  ASSERT_EQ(40002u, t.size());
  EXPECT_EQ("=(b,5)", treeText(t[40000]));
  EXPECT_EQ("=(c,3)", treeText(t[40001]));
}

TEST_F(BlockOpt, ReplacementInOneTree) {
  CgSymbol *i = symFind("_i");
  struct {
    const char *pcode, *expected;
    bool changed;
  } cases[] = {
      {"= _a + _i _i", "=(a,10)", true},   {"= _i _a", "=(i,a)", false},
      {"= _p &U _i", "=(p,&U(i))", false}, {"=+ _i -> 1 `i", "=(i,6)", true},
      {"=+ _a _i", "=+(a,5)", true},
  };
  cgtest_global("_p", typeFromString("*i"));
  for (auto &c : cases) {
    SCOPED_TRACE(c.pcode);
    CgNode *t = tree(c.pcode);
    EXPECT_EQ(c.changed, repltree(fn, t, i, 5));
    EXPECT_EQ(c.expected, treeText(treeOptimize(t)));
  }
}

// The machine state a block leaves: the bits it did not touch come from
// its entry, the bits it set and knows from its own code.
TEST(BlockState, ExitFromEntry) {
  struct {
    uint64_t keep, modKnown, valueWord, known, values, exitKnown, exitValues;
  } cases[] = {
      // untouched: the entry state passes through
      {~uint64_t{0}, 0, 0, 63, 2, 63, 2},
      // the block selects bank 3
      {~uint64_t{63}, 63, 3, 63, 2, 63, 3},
      // the block forgets the bank
      {~uint64_t{63}, 0, 0, 63, 2, 0, 2},
      // nothing known on entry, the block selects bank 1
      {~uint64_t{63}, 63, 1, 0, 0, 63, 1},
  };
  for (auto &c : cases) {
    CgBlock b{};
    b.b_keep = c.keep;
    b.b_modKnown = c.modKnown;
    b.b_valueWord = c.valueWord;
    uint64_t k = 0, v = 0;
    blockExitState(&b, c.known, c.values, &k, &v);
    EXPECT_EQ(c.exitKnown, k);
    EXPECT_EQ(c.exitValues & c.exitKnown, v & k);
  }
}

// Entry states at a join keep the bits on which every predecessor agrees.
TEST_F(BlockOpt, EntryStatesMeetAtJoins) {
  struct {
    uint64_t bank1, bank2;  // banks the two arms select
    uint64_t joinKnown;     // what the join knows of the bank bits
  } cases[] = {{2, 2, 63}, {2, 3, 62}, {1, 2, 60}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.bank1) + " and " + std::to_string(c.bank2));
    TearDown();
    SetUp();
    optimise({"$ != _a -> 0 `i 1", "= _b -> 1 `i", "$U 2", ":U 1", "= _b -> 2 `i", ":U 2",
              "= _c -> 3 `c"});
    ASSERT_EQ(4u, blocks());
    for (uint32_t i = 0; i < blocks(); ++i) block(i)->b_keep = ~uint64_t{0};
    for (uint32_t arm : {1u, 2u}) {
      block(arm)->b_keep = ~uint64_t{63};
      block(arm)->b_modKnown = 63;
      block(arm)->b_valueWord = arm == 1 ? c.bank1 : c.bank2;
    }
    fn->s_bodystate[0] = fn->s_bodystate[1] = 0;
    while (blockSettleStates(fn)) {}
    CgBlock *join = block(3);
    EXPECT_EQ(c.joinKnown, join->b_entryKnown);
    EXPECT_EQ(c.bank1 & c.joinKnown, join->b_entryValues);
    EXPECT_EQ(0u, block(0)->b_entryKnown);
  }
}

// Chains of more than five plain assignments at the head of a function:
// from the innermost assignment outwards, the first whose value is a
// constant of its width or an identifier (else its target) becomes a
// statement of its own before the chain, which takes a copy of that value,
// until five assignments are left; a tree that is no plain assignment ends
// the cutting.
TEST_F(BlockOpt, LongAssignmentChainsAreCut) {
  for (const char *name : {"_p", "_q", "_r", "_s", "_t", "_w"}) local(name);
  struct Case {
    std::vector<std::string> trees;
    std::string cut;
  };
  const Case cases[] = {
      // the converted constant is no plain constant: the target is copied
      {{"= _p = _q = _r = _s = _t = _w = _i -> 5 `i"},
       "=(i,->(5,i)); =(w,i); =(p,=(q,=(r,=(s,=(t,i)))))"},
      {{"= _p = _q = _r = _s = _t = _w = _i + _j -> 1 `i"},
       "=(i,+(j,->(1,i))); =(w,i); =(p,=(q,=(r,=(s,=(t,i)))))"},
      // a constant wider than the byte it is stored to is not copied
      {{"= _c = _uc2 = _uc = _c2 = _uc = _c2 = _c 7"},
       "=(c,7); =(c2,c); =(c,=(uc2,=(uc,=(c2,=(uc,c)))))"},
      // five assignments stay as they are
      {{"= _p = _q = _r = _s = _t -> 5 `i"}, "=(p,=(q,=(r,=(s,=(t,->(5,i))))))"},
      // only the leading assignments are cut
      {{"+ _i _j", "= _p = _q = _r = _s = _t = _w = _i -> 5 `i"},
       "+(i,j); =(p,=(q,=(r,=(s,=(t,=(w,=(i,->(5,i))))))))"},
  };
  for (const Case &c : cases) {
    vec_removeAll(rec->f_trees);
    for (const std::string &t : c.trees) vec_add(rec->f_trees, tree(t));
    splitAssignChains(fn);
    std::string got;
    for (uint32_t i = 0; i < vec_size(rec->f_trees); ++i) {
      if (!got.empty()) got += "; ";
      got += treeText(static_cast<CgNode *>(vec_elementAt(rec->f_trees, i)));
    }
    EXPECT_EQ(c.cut, got) << c.trees.back();
  }
}

}  // namespace
