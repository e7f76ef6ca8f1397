// Type compatibility across modules, safe pointer conversions, pointer
// qualifier matching, the structure-definition table and the layout of
// structures and unions, on structures read from hand-written p-code.
#include <string>

#include "model_test.h"

#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "pcode.h"
#include "vector.h"

namespace {

class Compat : public ModelTest {
 protected:
  // The type of a global declared by the records after the header.
  static CgType *typeOf(const std::string &records, const char *name) {
    cgtest_readText("Version 3.2\n\"1 t.c\n" + records);
    CgSymbol *s = symFind(name);
    return s != nullptr ? s->s_type : nullptr;
  }
  static CgType *T(const char *text) { return typeFromString(text); }
};

TEST_F(Compat, BasicDerivedAndFunctionTypes) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"i", "i", true},    {"i", "s", true},    {"i", "ui", false}, {"*i", "*s", true},
      {"*i", "*c", false}, {"Ci", "Ci", true},  {"Ci", "i", false}, {"CVi", "VCi", true},
      {"(i", "(i", true},  {"(i", "(c", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.same, typeCompatible(T(c.a), T(c.b))) << c.a << " " << c.b;
  // Parameters compare unless a side has no prototype; parameter counts
  // compare where the variadic or "f" flags differ.
  CgType *f1 = T("(i"), *f2 = T("(i");
  vec_add(f1->t_members, T("c"));
  EXPECT_FALSE(typeCompatible(f1, f2));
  f2->t_bits |= TF_NO_PROTO;
  EXPECT_TRUE(typeCompatible(f1, f2));
  vec_add(f2->t_members, T("c"));
  f2->t_bits &= ~TF_NO_PROTO;
  EXPECT_TRUE(typeParamsCompatible(f1, f2));
  f1->t_bits |= TF_VARIADIC;
  f1->t_dim = 1;
  EXPECT_FALSE(typeCompatible(f1, f2));
  f2->t_dim = 1;
  EXPECT_TRUE(typeCompatible(f1, f2));
  // Arrays: unknown dimensions match any.
  CgType *a3 = typeDerive(T("i"), T_ARRAY), *a4 = typeDerive(T("i"), T_ARRAY),
         *a0 = typeDerive(T("i"), T_ARRAY);
  typeSetDim(a3, 3);
  typeSetDim(a4, 4);
  EXPECT_FALSE(typeCompatible(a3, a4));
  EXPECT_TRUE(typeCompatible(a3, a0));
}

TEST_F(Compat, IncompleteAndRecursiveStructures) {
  CgType *a = typeOf("[v _a `S1 ~T0 @X0 0 e ]\n[n S1 node ]\n", "_a");
  CgType *b = typeOf("[v _b `S1 ~T0 @X0 0 e ]\n[n S1 node ]\n", "_b");
  CgType *c = typeOf("[v _c `S1 ~T0 @X0 0 e ]\n[n S1 leaf ]\n", "_c");
  EXPECT_TRUE(typeCompatible(a, b));
  EXPECT_FALSE(typeCompatible(a, c));
  const std::string list = "[s S1 `i 1 `*S1 1 ]\n[n S1 list v next ]\n";
  CgType *l1 = typeOf(list + "[v _l `S1 ~T0 @X0 1 e ]\n", "_l");
  // A twin made apart from the structure-definition table.
  cgtest_readText("Version 3.2\n\"1 u.c\n[s S1 `i 1 `*S1 1 ]\n[v _m `S1 ~T0 @X0 1 e ]\n");
  CgType *l2 = symFind("_m")->s_type;
  ASSERT_NE(l1, l2);
  EXPECT_TRUE(typeCompatible(l1, l2));
  EXPECT_FALSE(l1->t_bits & TF_COMPARING);
  EXPECT_FALSE(l2->t_bits & TF_COMPARING);
  // Unions and structures differ; so do sizes.
  CgType *u = typeOf("[u S1 `i 1 `*S1 1 ]\n[v _u `S1 ~T0 @X0 1 e ]\n", "_u");
  EXPECT_FALSE(typeCompatible(l1, u));
}

// Found by fuzzing: p-code can make a structure hold itself.  Comparing
// and weighing it ends.
TEST_F(Compat, AStructureThatHoldsItself) {
  const std::string self = "[s S1 `S1 1 `i 1 ]\n[n S1 loop me n ]\n";
  CgType *a = typeOf(self + "[v _a `S1 ~T0 @X0 1 e ]\n", "_a");
  CgType *b = typeOf(self + "[v _b `S1 ~T0 @X0 1 e ]\n", "_b");
  EXPECT_EQ(a, b);
  EXPECT_FALSE(typeUnqual(a)->t_bits & TF_COMPARING);
  EXPECT_EQ(2u, typeAvgMemberSize(a));
}

TEST_F(Compat, EnumerationsUnderC90AndC99) {
  CgType *e1 = typeOf("[c E1 0 1 .. ]\n[n E1 e A B ]\n[v _x `E1 ~T0 @X0 1 e ]\n", "_x");
  CgType *e2 = typeOf("[c E1 1 0 .. ]\n[n E1 e B A ]\n[v _y `E1 ~T0 @X0 1 e ]\n", "_y");
  CgType *e3 = typeOf("[c E1 0 2 .. ]\n[n E1 e A B ]\n[v _z `E1 ~T0 @X0 1 e ]\n", "_z");
  cg_run.c90mode = 1;
  EXPECT_FALSE(typeCompatible(e1, e2));
  cg_run.c90mode = 0;
  EXPECT_TRUE(typeCompatible(e1, e2));
  EXPECT_FALSE(typeCompatible(e1, e3));
}

TEST_F(Compat, PointerConversions) {
  cgtest_readText(
      "Version 3.2\n\"1 c.c\n"
      "[s S1 `i 1 `*c 1 ]\n[n S1 a n p ]\n[s S2 `i 1 `*c 1 ]\n[n S2 b m q ]\n"
      "[s S3 `i 1 `i 1 `i 1 ]\n[n S3 c x y z ]\n"
      "[v _a `*S1 ~T0 @X0 1 e ]\n[v _b `*S2 ~T0 @X0 1 e ]\n[v _c `*S3 ~T0 @X0 1 e ]\n");
  CgType *a = symFind("_a")->s_type, *b = symFind("_b")->s_type, *c = symFind("_c")->s_type;
  EXPECT_TRUE(typeAssignCompatible(a, b));
  EXPECT_FALSE(typeAssignCompatible(a, c));
  EXPECT_TRUE(typeAssignCompatible(T("*i"), T("*s")));
  EXPECT_FALSE(typeAssignCompatible(T("*l"), T("*i")));
  // The pointer members of the two structures are linked in the graph.
  EXPECT_FALSE(cg_points.arcs.empty());
  // 1264 only while conversion warnings are on and the graph records.
  typeCheckPtrConversion(a, c);
  EXPECT_EQ("", allMessages());
  cg_run.convWarnings = 1;
  typeCheckPtrConversion(a, c);
  EXPECT_EQ(std::vector<int>{1264}, takeNumbers());
  cg_points.pointGraphCompleted = 1;
  typeCheckPtrConversion(a, c);
  EXPECT_EQ("", allMessages());
}

// A pointer member meeting an integer member of the same size is no safe
// conversion; it is no internal error either.
TEST_F(Compat, PointerMemberAgainstAnIntegerMember) {
  cgtest_readText(
      "Version 3.2\n\"1 m.c\n"
      "[s S1 `*c 1 ]\n[n S1 a p ]\n[s S2 `um 1 ]\n[n S2 b n ]\n"
      "[v _a `*S1 ~T0 @X0 1 e ]\n[v _b `*S2 ~T0 @X0 1 e ]\n");
  EXPECT_FALSE(typeAssignCompatible(symFind("_a")->s_type, symFind("_b")->s_type));
  EXPECT_EQ("", allMessages());
}

TEST_F(Compat, PointerQualifiersMatch) {
  struct Case {
    const char *a, *b;
    bool match;
  } cases[] = {
      {"*i", "*c", true},   {"*i", "*Ci", false}, {"*Ci", "*Ci", true}, {"*Ci", "*Vi", false},
      {"*(i", "*(v", true}, {"*(i", "*i", false}, {"**i", "**c", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.match, typePtrQualsMatch(T(c.a), T(c.b))) << c.a << " " << c.b;
}

TEST_F(Compat, BitFieldLayout) {
  struct Case {
    const char *members;
    std::vector<int> offsets, bits;
    uint32_t size;
  } cases[] = {
      {":3 `uc 1 :6 `uc 1", {0, 1}, {0, 0}, 2},
      {":3 `uc 1 :5 `uc 1 :1 `uc 1", {0, 0, 1}, {0, 3, 0}, 2},
      {":3 `uc 1 :0 `uc 1 :2 `uc 1", {0, 1, 1}, {0, 0, 0}, 2},
      {"`c 1 `i 1", {0, 1}, {0, 0}, 3},
      {":2 `uc 1 `c 1", {0, 1}, {0, 0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members);
    cgtest_setup("18F2A64");
    CgType *t = typeOf(std::string("[s S1 ") + c.members + " ]\n[v _s `S1 ~T0 @X0 1 e ]\n", "_s");
    EXPECT_EQ("", allMessages());
    EXPECT_EQ(c.size, typeSize(t));
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      CgSymbol *m = typeMemberAt(t, static_cast<uint32_t>(i));
      EXPECT_EQ(c.offsets[i], m->s_offset) << i;
      if (m->s_isbitfield) {
        EXPECT_EQ(c.bits[i], m->s_bitoff) << i;
      }
    }
  }
  typeOf("[s S2 :9 `ui 1 ]\n", "_none");
  EXPECT_EQ(std::vector<int>{741}, takeNumbers());
}

TEST_F(Compat, UnionsAlignmentAndAverageSizes) {
  CgType *u = typeOf("[u S1 `l 1 `c 1 ]\n[v _u `S1 ~T0 @X0 1 e ]\n", "_u");
  EXPECT_EQ(4u, typeSize(u));
  EXPECT_EQ(0, typeMemberAt(u, 0)->s_offset);
  EXPECT_EQ(0, typeMemberAt(u, 1)->s_offset);
  CgType *s = typeOf("[s S2 `c 1 `l 1 ]\n[v _s `S2 ~T0 @X0 1 e ]\n", "_s");
  EXPECT_EQ(3u, typeAvgMemberSize(s));
  EXPECT_EQ(4u, typeAvgMemberSize(T("l")));
  // A member type with alignment mask 1 under a limit of 1 starts even.
  CgType *aligned = typeDerive(T("i"), T_QUAL);
  aligned->t_align = 1;
  CgType *st = typeUnqual(s);
  typeMemberAt(st, 1)->s_type = aligned;
  cg_spaces.maxAlignMask = 1;
  typeLayoutStruct(st);
  EXPECT_EQ(2, typeMemberAt(st, 1)->s_offset);
  EXPECT_EQ(4u, st->t_size);
  EXPECT_EQ(0u, st->t_align);
}

}  // namespace
