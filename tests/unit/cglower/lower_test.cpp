// Member access and call lowering, statement lowering and conditional
// values, and the warnings of the lowering passes.
#include <map>

#include "fixture.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_tree.h"

namespace {

class Lower : public LowerTest {
 protected:
  // The statements one source statement lowers into, as text; labels are
  // numbered L1, L2 ... in the order they first appear, the input's own
  // label 3 is T.
  std::string lowered(const std::string &pcode) {
    names.clear();
    vector *list = vec_new();
    treeLowerStmt(treeRewrite(tree(pcode)), list);
    std::string text;
    for (uint32_t i = 0; i < vec_size(list); ++i) {
      if (i) text += "; ";
      text += relabel(static_cast<CgNode *>(vec_elementAt(list, i)));
    }
    vec_destroy(list);
    return text;
  }
  std::string name(int64_t label) {
    if (label == 3) return "T";
    auto it = names.find(label);
    if (it != names.end()) return it->second;
    std::string n = "L" + std::to_string(names.size() + 1);
    names[label] = n;
    return n;
  }
  std::string relabel(CgNode *n) {
    if (n->t_op == LABEL || n->t_op == OP_JUMP)
      return std::string(PcodeTokenTable[n->t_op]) + "(" + name(n->t_left->t_val) + ")";
    if (n->t_op == CBRANCH) return "$(" + treeText(n->t_left) + "," + name(n->t_right->t_val) + ")";
    return treeText(n);
  }
  std::map<int64_t, std::string> names;
};

TEST_F(Lower, StatementLists) {
  struct {
    const char *pcode, *expected;
  } cases[] = {
      // a conditional branch on "&&" and on "||"
      {"$ && != _a -> 0 `i != _b -> 0 `i 3", "$(==(a,0),L1); $(!=(b,0),T); :U(L1)"},
      {"$ || != _a -> 0 `i != _b -> 0 `i 3", "$(!=(a,0),T); $(!=(b,0),T)"},
      // a value of "?" stored in a variable the condition does not use
      {"= _y ? != _a -> 0 `i : _b _x", "=(y,x); $(==(a,0),L1); =(y,b); :U(L1)"},
      // the target is used by the condition: the general form
      {"= _y ? != _y -> 0 `i : _b _x", "$(!=(y,0),L1); =(y,x); $U(L2); :U(L1); =(y,b); :U(L2)"},
      // a post-increment whose value is used
      {"= _y ++ _x -> 1 `i", "=(y,x); =+(x,1)"},
      // an unused value produces nothing
      {"_a", ""},
      // a "?" as a statement
      {"? != _a -> 0 `i : = _x -> 1 `i = _y -> 2 `i",
       "$(==(a,0),L1); =(x,1); $U(L2); :U(L1); =(y,2); :U(L2)"},
      // "&&" stored as a value
      {"= _y -> && != _a -> 0 `i != _b -> 0 `i `i",
       "=(y,0); $(!(!=(a,0)),L1); $(!(!=(b,0)),L1); =(y,1); :U(L1)"},
      // "||" stored as a value
      {"= _y || != _a -> 0 `i != _b -> 0 `i",
       "=(y,1); $(!=(a,0),L1); $(!=(b,0),L1); =(y,0); :U(L1)"},
      // "&&" stored as a value whose second operand is a sequence: its
      // first part runs as a statement before the branch on the rest
      {"= _y -> && != _a -> 0 `i ; = _x -> 1 `i != _b -> 0 `i `i",
       "=(y,0); $(!(!=(a,0)),L1); =(x,1); $(==(b,0),L1); =(y,1); :U(L1)"},
  };
  for (auto &c : cases) EXPECT_EQ(c.expected, lowered(c.pcode)) << c.pcode;
}

TEST_F(Lower, ReturnOfATruthValue) {
  EXPECT_EQ("$(!(!=(a,0)),L1); $(!(!=(b,0)),L1); )(1); $U(L2); :U(L1); )(0); :U(L2)",
            lowered(") -> && != _a -> 0 `i != _b -> 0 `i `i"));
}

TEST_F(Lower, MemberAccess) {
  cgtest_readText(
      "Version 3.2\n\"1 m.c\n[s S1 :3 `ui 1 :1 `ui 1 `i 1 ]\n[n S1 S a b v ]\n"
      "[v _s `S1 ~T0 @X0 1 e ]\n[v _arr `S1 ~T0 @X0 -> 4 `i e ]\n[v _p `*S1 ~T0 @X0 1 e ]\n");
  struct {
    const char *pcode, *expected;
  } cases[] = {
      // through a pointer, at the member's offset
      // (the two bit-fields share the first byte)
      {"= . *U _p 2 -> 1 `i", "=(*U(+(p,1)),1)"},
      // an element of an array of structures
      {"= . *U + &U _arr * -> -> _a `ui `ux -> -> # *U &U _arr `ui `ux 2 -> 2 `i",
       "=(*U(+(+(&U(arr),*(a,3)),1)),2)"},
      // a bit-field cleared and set by one instruction each
      {"= . _s 0 -> -> 0 `i `ui", "=&(BITFIELD(*U(&U(s))),0)"},
      {"= . _s 0 -> -> 7 `i `ui", "=|(BITFIELD(*U(&U(s))),7)"},
      {"= . _s 0 -> -> 5 `i `ui", "=(BITFIELD(*U(&U(s))),5)"},
  };
  for (auto &c : cases) {
    CgNode *t = treeRewrite(tree(c.pcode));
    EXPECT_EQ(c.expected, treeText(t)) << c.pcode;
  }
}

TEST_F(Lower, CallArgumentsAndTheirOrder) {
  cgtest_readText("Version 3.2\n\"1 c.c\n[v _h `(v ~T0 @X0 0 ef2`i`c ]\n[v _g `(v ~T0 @X0 0 e ]\n");
  CgSymbol *h = symFind("_h");
  ASSERT_NE(nullptr, h);
  funcEnsureParamSyms(h);
  CgNode *call = treeRewrite(tree("( _h (2 , _a -> _uc `c"));
  ASSERT_EQ(CALL, call->t_op);
  ASSERT_EQ(CALLARGS, call->t_right->t_op);
  // the store of the last argument first
  EXPECT_EQ(2u, vec_size(call->t_right->t_list));
  std::string before = treeText(call->t_right);
  // the statement list orders them: by creation, stores into W last
  vector *list = vec_new();
  treeLower(call, list);
  ASSERT_EQ(1u, vec_size(list));
  CgNode *stmt = static_cast<CgNode *>(vec_elementAt(list, 0));
  std::string after = treeText(stmt->t_right);
  EXPECT_NE(before, after);
  EXPECT_EQ(std::string::npos, after.find("reg")) << after;
  // the called function's parameter size is both stores
  EXPECT_EQ(3u, h->s_parsize);
  EXPECT_EQ(3, h->s_parmin);
  vec_destroy(list);
  // a function declared without parameters called with an argument
  cgtest_clearMessages();
  treeRewrite(tree("( _g _a"));
  EXPECT_EQ(std::vector<int>({1464}), numbers());
}

TEST_F(Lower, Warnings) {
  cgtest_readText(
      "Version 3.2\n\"1 w.c\n[s S1 :3 `ui 1 :1 `ui 1 `i 1 ]\n[n S1 S a b v ]\n"
      "[v _s `S1 ~T0 @X0 1 e ]\n[v _bit `b ~T0 @X0 1 e ]\n");
  struct {
    const char *pcode;
    int8_t level;  // the -W level
    bool lowerIt;  // through the statement lowering
    int number;
  } cases[] = {
      {"&& _a -> 1 `i", 0, false, 750},
      {"= _uc -> -> 300 `i `uc", 0, false, 751},
      {"= _uc -> _a `uc", 0, false, 752},
      {"<< _a -> 16 `i", 0, false, 753},
      {"== . _s 1 -> 2 `ui", 0, false, 754},
      {"/ _a -> 0 `i", 0, false, 755},
      {"$ -> 1 `i 3", 0, false, 757},
      {"$ != = _a -> 5 `i -> 0 `i 3", 0, true, 758},
      {"# _bit", 0, false, 761},
      {"= . _s 0 -> -> 9 `i `ui", 0, false, 762},
      {"? -> 1 `i : _a _b", -1, false, 763},
      {"< _c -> -128 `c", 0, false, 766},
      {"== -> _uc `i -> 300 `i", 0, false, 764},
      {"<= _uc -> 255 `uc", 0, false, 765},
      {"=& . _s 0 -> -> 9 `i `ui", -1, false, 767},
      {"< -> 3 `i -> 5 `i", -1, false, 768},
  };
  for (auto &c : cases) {
    cgtest_clearMessages();
    cg_run.warningLevel = c.level;
    CgNode *t = treeRewrite(tree(c.pcode));
    if (c.lowerIt) {
      vector *list = vec_new();
      treeLower(t, list);
      vec_destroy(list);
    }
    std::vector<int> got = cgtest_numbers();
    bool found = false;
    for (int n : got) found = found || n == c.number;
    EXPECT_TRUE(found) << c.pcode << ": " << testing::PrintToString(got);
  }
  cg_run.warningLevel = 0;
}

TEST_F(Lower, FoldingIsDefinedForEveryConstant) {
  // the most negative value divided by -1, shifts of 64 bits and more, and
  // overflowing sums fold without undefined behaviour of the host
  struct {
    const char *pcode;
    int64_t value;
  } cases[] = {
      {"/ -> -2147483648 `l -> -1 `l", -2147483648LL},
      {"% -> -2147483648 `l -> -1 `l", 0},
      {"+ -> 2147483647 `l -> 1 `l", -2147483648LL},
      {"* -> 65535 `ui -> 65535 `ui", 1},
      {"<< -> 1 `l -> 70 `uc", 0},
      {">> -> -8 `l -> 70 `uc", -1},
      {">> -> 65535 `ui -> 4 `uc", 4095},
  };
  for (auto &c : cases) {
    CgNode *t = treeFoldConstants(tree(c.pcode));
    ASSERT_EQ(CONST, t->t_op) << c.pcode;
    EXPECT_EQ(c.value, t->t_val) << c.pcode;
  }
}

}  // namespace
