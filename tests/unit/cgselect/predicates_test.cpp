// The generic predicates: sizes and classes, the tree shapes, the delay
// loop classes with the longest delay, and the hand-over of every other
// number to the target.
#include "select_fixture.h"

#include "cg_pred.h"
#include "mach.h"
#include "standins.h"

namespace {

class Predicates : public SelectTest {
 protected:
  // The node gets a type but no symbol, so it suits only predicates that judge by type.
  CgNode *of(CgType *t) {
    CgNode *n = nodeNew();
    n->t_op = ID;
    n->t_type = t;
    return n;
  }
  // Makes a new type directly, for combinations such as an 8-byte float, where the other types
  // here come from cg_types or typeFindBasic.
  CgType *basic(uint32_t size, uint8_t arith) {
    CgType *t = typeNew(T_BASIC);
    t->t_size = size;
    t->t_arith = arith;
    t->t_name = "test";
    return t;
  }
};

TEST_F(Predicates, SizesAndClasses) {
  CgType *boolean = typeFindBasic(1, ARITH_BIT), *float4 = basic(4, ARITH_FLOAT);
  CgType *tri = typeFindBasic(3, ARITH_SIGNED), *utri = typeFindBasic(3, ARITH_UNSIGNED);
  CgType *volatileByte = typeAddQual(cg_types.t_uchar, QUAL_VOLATILE);
  // Near misses are paired to separate size from class: the 4-byte float is a DWORD but no LONG,
  // and the 3-byte types differ only in signedness.
  const struct {
    uint32_t predicate;
    CgType *type;
    bool holds;
  } cases[] = {
      {PRED_ISBYTE, boolean, true},
      {PRED_UNSIGNED, boolean, true},
      {PRED_IS_BOOL, boolean, true},
      {PRED_IS_BOOL, cg_types.t_uchar, false},
      {PRED_LONG, float4, false},
      {PRED_DWORD, float4, true},
      {PRED_LONG, cg_types.t_long, true},
      {PRED_OBJ_4_BYTES_UNSIGN, cg_types.t_ulong, true},
      {PRED_OBJ_4_BYTES_UNSIGN, cg_types.t_long, false},
      {PRED_LLONG, cg_types.t_llong, true},
      {PRED_LLONG, basic(8, ARITH_FLOAT), false},
      {PRED_QWORD, cg_types.t_ullong, true},
      {PRED_OBJ_8_BYTES_UNSIGN, cg_types.t_ullong, true},
      {PRED_TRIWORD, tri, true},
      {PRED_OBJ_3_BYTES_SIGN, tri, true},
      {PRED_OBJ_3_BYTES_SIGN, utri, false},
      {PRED_OBJ_3_BYTES_UNSIGN, utri, true},
      {PRED_WORD, cg_types.t_int, true},
      {PRED_OBJ_GREATERTHAN_2_BYTES, cg_types.t_int, false},
      {PRED_OBJ_GREATERTHAN_4_BYTES, cg_types.t_llong, true},
      {PRED_OBJ_LESSTHAN_5_BYTES, cg_types.t_long, true},
      {PRED_OBJ_LESSTHAN_256_BYTES, cg_types.t_long, true},
      {PRED_VOLATILE, volatileByte, true},
      {PRED_VOLATILE, cg_types.t_uchar, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.holds, cg_evalPredicate(of(c.type), c.predicate)) << cg_predicateName(c.predicate);
  // A missing node answers false instead of being followed.
  EXPECT_FALSE(cg_evalPredicate(nullptr, PRED_ISBYTE));
  EXPECT_TRUE(pred_UNSBYTE(of(boolean)));
  EXPECT_FALSE(pred_UNSBYTE(of(cg_types.t_char)));
  // Zero here proves that the generic code answered all the cases above without asking the target.
  EXPECT_EQ(0u, standin_log.targetPredicates);
}

TEST_F(Predicates, TreeShapes) {
  CgType *ptr = typeDerive(cg_types.t_uchar, T_PTR);
  CgSymbol *p = global("_p", ptr), *q = global("_q", ptr);
  EXPECT_TRUE(cg_evalPredicate(op("=", id(p), id(q)), PRED_PTR_TO_PTR));
  EXPECT_FALSE(cg_evalPredicate(op("=", id(p), id(x)), PRED_PTR_TO_PTR));
  EXPECT_TRUE(cg_evalPredicate(op("==", id(x), id(y), cg_types.t_bit), PRED_IS_BOOL_OP));
  EXPECT_TRUE(cg_evalPredicate(op("!", id(x), nullptr, cg_types.t_bit), PRED_IS_BOOL_OP));
  EXPECT_FALSE(cg_evalPredicate(op("+", id(x), id(y)), PRED_IS_BOOL_OP));
  EXPECT_FALSE(cg_evalPredicate(id(x), PRED_IN_REWRITE));
  // The node is the same kind as before; only this global flag turns the answer.
  cg_label.inRewrite = true;
  EXPECT_TRUE(cg_evalPredicate(id(x), PRED_IN_REWRITE));
}

TEST_F(Predicates, NibbleSwaps) {
  // A fresh constant for each call, so that no two shifts share a node.
  auto four = [] { return num(4, cg_types.t_uchar); };
  // Both shifts must be by 4, in opposite directions and of the same byte variable. Shifts by 3
  // and 5 also add up to 8, but rotate without swapping the nibbles. An assignment counts only
  // when its target is the shifted variable.
  const struct {
    const char *what;
    CgNode *tree;
    bool holds;
  } cases[] = {
      {"x << 4 | x >> 4", op("|", op("<<", id(x), four()), op(">>", id(x), four())), true},
      {"x >> 4 ^ x << 4", op("^", op(">>", id(x), four()), op("<<", id(x), four())), true},
      {"x = x << 4 + x >> 4",
       op("=", id(x), op("+", op("<<", id(x), four()), op(">>", id(x), four()))), true},
      {"y in the second shift", op("|", op("<<", id(x), four()), op(">>", id(y), four())), false},
      {"two left shifts", op("|", op("<<", id(x), four()), op("<<", id(x), four())), false},
      {"a rotate by 3 is no swap",
       op("|", op("<<", id(x), num(3, cg_types.t_uchar)),
          op(">>", id(x), num(5, cg_types.t_uchar))),
       false},
      {"y = x << 4 | x >> 4",
       op("=", id(y), op("|", op("<<", id(x), four()), op(">>", id(x), four()))), false},
      {"of a word", op("|", op("<<", id(w), four()), op(">>", id(w), four())), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.holds, cg_evalPredicate(c.tree, PRED_USE_SWAPF)) << c.what;
}

TEST_F(Predicates, FunctionsAndFrames) {
  // The type is built just like that of f, which fails below, so the type alone does not make a
  // delay function.
  CgSymbol *delay = global("__delay", typeDerive(cg_types.t_void, T_FTN));
  EXPECT_TRUE(cg_evalPredicate(id(delay), PRED_DELAY));
  EXPECT_TRUE(cg_evalPredicate(op("(", id(delay)), PRED_DELAY));
  EXPECT_FALSE(cg_evalPredicate(id(delay), PRED_DELAYWDT));
  EXPECT_FALSE(cg_evalPredicate(id(f), PRED_DELAY));
  CgSymbol *inl = global("_inl", typeAddQual(typeDerive(cg_types.t_void, T_FTN), 0x100));
  EXPECT_TRUE(cg_evalPredicate(id(inl), PRED_INLINE_FUNC));
  EXPECT_FALSE(cg_evalPredicate(id(f), PRED_INLINE_FUNC));
  // reentrant functions keep their locals on the data stack
  CgSymbol *local = symLookup("_loc");
  local->s_storage = ST_AUTO;
  local->s_owner = f;
  local->s_type = cg_types.t_uchar;
  EXPECT_FALSE(cg_evalPredicate(id(local), PRED_STACKID));
  EXPECT_FALSE(cg_evalPredicate(id(x), PRED_REENT));
  EXPECT_FALSE(cg_evalPredicate(id(x), PRED_OPTIM_3S_OR_REENT));
  // Only the flag changes; the storage, owner and type of the local stay as they were.
  f->s_track |= TR_REENTRANT;
  EXPECT_TRUE(cg_evalPredicate(id(local), PRED_STACKID));
  EXPECT_TRUE(cg_evalPredicate(id(x), PRED_REENT));
  EXPECT_TRUE(cg_evalPredicate(id(x), PRED_OPTIM_3S_OR_REENT));
  // Cleared so that the last check can pass only through the optimization settings.
  f->s_track &= ~TR_REENTRANT;
  cg_run.optLevel = 9;
  cg_run.modeWord = cg_target.speedOptMode;
  EXPECT_TRUE(cg_evalPredicate(id(x), PRED_OPTIM_3S_OR_REENT));
}

TEST_F(Predicates, DelayLoopClasses) {
  // Rows sit on both sides of each limit: 1792 still fits one loop, 1793 needs two. The classes
  // nest, so a count that fits one loop also holds for two and three.
  const struct {
    uint64_t cycles;
    bool noLoop, oneLoop, twoLoops, threeLoops;
  } cases[] = {
      {8, true, true, true, true},           {9, false, true, true, true},
      {1792, false, true, true, true},       {1793, false, false, true, true},
      {197126, false, false, true, true},    {197127, false, false, false, true},
      {50463240, false, false, false, true},
  };
  for (const auto &c : cases) {
    CgNode *call = op("(", id(f), num(static_cast<int64_t>(c.cycles), cg_types.t_ulong));
    EXPECT_EQ(c.noLoop, cg_evalPredicate(call, PRED_NOLOOP)) << c.cycles;
    EXPECT_EQ(c.oneLoop, cg_evalPredicate(call, PRED_ONELOOP)) << c.cycles;
    EXPECT_EQ(c.twoLoops, cg_evalPredicate(call, PRED_TWOLOOP)) << c.cycles;
    EXPECT_EQ(c.threeLoops, cg_evalPredicate(call, PRED_THREELOOP)) << c.cycles;
  }
  // Must come before numbers(), which clears the messages it returns.
  EXPECT_TRUE(cgtest_messages().empty());
  CgNode *tooLong = op("(", id(f), num(50463241, cg_types.t_ulong));
  EXPECT_FALSE(cg_evalPredicate(tooLong, PRED_THREELOOP));
  // Asked twice on purpose: the single 1274 below shows that the same call is reported once.
  EXPECT_FALSE(cg_evalPredicate(tooLong, PRED_THREELOOP));
  ASSERT_EQ(std::vector<int>({1274}), numbers());
  // an argument that is no constant counts as 0, once reported
  EXPECT_TRUE(cg_evalPredicate(op("(", id(f), id(x)), PRED_NOLOOP));
  EXPECT_EQ(std::vector<int>({1387}), numbers());
}

TEST_F(Predicates, OtherNumbersGoToTheTarget) {
  std::vector<uint32_t> asked;
  standin_target.predicate = [&](uint32_t n, CgNode *) {
    asked.push_back(n);
    // Only 231 is accepted, so the results show that the target's answer comes back unchanged.
    return n == 231;
  };
  EXPECT_TRUE(cg_evalPredicate(id(x), 231));
  EXPECT_FALSE(cg_evalPredicate(id(x), 7));
  // 300 does not fit in 8 bits; cut to a byte it would arrive as 44.
  EXPECT_FALSE(cg_evalPredicate(id(x), 300));
  EXPECT_EQ(std::vector<uint32_t>({231, 7, 300}), asked);
}

}  // namespace
