// The points-to graph: flows recorded while trees are built, propagation to
// the fixed point, the function filter, member instances and their views,
// the frozen graph's address, dereference and member points, and the
// queries on it; a pointer program through the installed cprep and vem.
#include <set>
#include <string>

#include "model_test.h"

#include "bitset.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "ptrset.h"
#include "vector.h"

namespace {

class Points : public ModelTest {
 protected:
  static CgType *T(const char *text) { return typeFromString(text); }
  static CgSymbol *var(const char *name, const char *type) { return global(name, T(type)); }
  static CgNode *id(CgSymbol *s) { return nodeNewId(s); }
  static CgNode *addr(CgSymbol *s) { return buildtree(OP_ADDROF, id(s), nullptr); }
  static CgNode *deref(CgNode *n) { return buildtree(STAR, n, nullptr); }
  static void assign(CgNode *dst, CgNode *src) { buildtree(ASSIGN, dst, src); }

  // The fixed point, as the whole-program pass drives it; then frozen.
  static int complete() {
    int rounds = 0;
    while (pointGraphComplete() && ++rounds < 99) {}
    cg_points.pointGraphCompleted = 1;
    return rounds;
  }

  // The names of the targets of a point.
  static std::set<std::string> targets(CgPoint *p) {
    std::set<std::string> out;
    if (p == nullptr || p->p_targets == nullptr) return out;
    vector *v = ptrset_vector(p->p_targets);
    for (uint32_t i = 0; i < vec_size(v); ++i) {
      CgPoint *t = static_cast<CgPoint *>(vec_elementAt(v, i));
      out.insert(t->p_sym != nullptr ? symName(t->p_sym) : "?");
    }
    vec_destroy(v);
    return out;
  }
  static std::set<std::string> targets(CgSymbol *s) { return targets(s->s_point); }
  using Names = std::set<std::string>;
};

TEST_F(Points, AddressesCopiesAndStoresThroughPointers) {
  CgSymbol *x = var("_x", "i"), *y = var("_y", "i");
  CgSymbol *p = var("_p", "*i"), *q = var("_q", "*i");
  assign(id(p), addr(x));
  assign(id(q), id(p));
  // Store the address of y through q: x, which q points to, receives y.
  assign(deref(id(q)), addr(y));
  complete();
  EXPECT_EQ(Names{"_x"}, targets(p));
  EXPECT_EQ(Names{"_x"}, targets(q));
  EXPECT_EQ(Names{"_y"}, targets(x));
  EXPECT_TRUE(x->s_track & T_ADDR);
  EXPECT_EQ(2u, p->s_point->p_objsize);
}

TEST_F(Points, ArcsAreRecordedOnceAndMergedAfterCompletion) {
  CgSymbol *a = var("_a", "*i"), *b = var("_b", "*i"), *x = var("_x", "i");
  EXPECT_EQ(1, pointArc(symPoint(a), 1, symPoint(b), 1));
  EXPECT_EQ(0, pointArc(symPoint(a), 1, symPoint(b), 1));
  EXPECT_EQ(1, pointArc(symPoint(a), 2, symPoint(b), 1));
  pointArc(symPoint(b), 1, symPoint(x), 0);
  complete();
  EXPECT_EQ(Names{"_x"}, targets(a));
  CgSymbol *c = var("_c", "*i");
  size_t before = cg_points.arcs.size();
  EXPECT_EQ(0, pointArc(symPoint(c), 1, symPoint(b), 1));
  EXPECT_EQ(before, cg_points.arcs.size());
  EXPECT_EQ(Names{"_x"}, targets(c));
}

TEST_F(Points, FunctionsEnterOnlyFunctionPointersAndUnions) {
  cgtest_readText(
      "Version 3.2\n\"1 f.c\n[s S1 `i 1 ]\n[n S1 plain v ]\n[u S2 `i 1 ]\n[n S2 both v ]\n"
      "[v _s `S1 ~T0 @X0 1 e ]\n[v _u `S2 ~T0 @X0 1 e ]\n");
  CgSymbol *f = var("_f", "(v"), *i = var("_i", "i"), *fp = var("_fp", "*(v");
  CgSymbol *s = symFind("_s"), *u = symFind("_u");
  for (CgSymbol *dst : {i, fp, s, u})
    EXPECT_EQ(dst == fp || dst == u, pointAddTarget(symPoint(dst), symPoint(f)));
  EXPECT_EQ(Names{"_f"}, targets(fp));
  EXPECT_TRUE(targets(i).empty());
}

TEST_F(Points, ConditionalPointersStandForBothOperands) {
  CgSymbol *x = var("_x", "i"), *y = var("_y", "i"), *c = var("_c", "i");
  CgSymbol *p = var("_p", "*i"), *f = var("_f", "(v"), *g = var("_g", "(v"),
           *fp = var("_fp", "*(v");
  CgNode *pick = buildtree(OP_COND, id(c), buildtree(COLON, addr(x), addr(y)));
  ASSERT_NE(nullptr, pick->t_point);
  assign(id(p), pick);
  assign(id(fp), buildtree(OP_COND, id(c), buildtree(COLON, addr(f), addr(g))));
  complete();
  EXPECT_EQ((Names{"_x", "_y"}), targets(p));
  EXPECT_EQ((Names{"_f", "_g"}), targets(fp));
}

TEST_F(Points, FunctionsThroughOnePointerShareTheirParameterArea) {
  CgSymbol *f = var("_f", "(v"), *g = var("_g", "(v"), *fp = var("_fp", "*(v");
  f->s_intlevel = g->s_intlevel = 1;
  funcMakeAreaSyms(f);
  funcMakeAreaSyms(g);
  assign(id(fp), addr(f));
  assign(id(fp), addr(g));
  complete();
  EXPECT_EQ((Names{"_f", "_g"}), targets(fp));
  EXPECT_EQ(f->s_parea, g->s_parea);
  // Functions returning pointers share their return values and areas with
  // the pointer they are reached through.
  cgtest_setup("18F2A64");
  CgSymbol *h = var("_h", "(*i"), *hp = var("_hp", "*(*i"), *x = var("_x", "i");
  assign(id(hp), addr(h));
  pointArc(symPoint(funcRetvalSym(h)), 1, symPoint(x), 0);
  complete();
  EXPECT_EQ(Names{"_x"}, targets(funcRetvalSym(hp)));
}

TEST_F(Points, NothingIsStoredThroughTheNullPointer) {
  CgSymbol *p = var("_p", "*i"), *y = var("_y", "i");
  CgSymbol *null = nullTargetSym();
  pointArc(symPoint(p), 1, symPoint(null), 0);
  assign(deref(id(p)), addr(y));
  complete();
  EXPECT_EQ(Names{"NULL"}, targets(p));
  EXPECT_TRUE(targets(null).empty());
  // Its dereference has no targets; two such may alias.
  CgPoint *d = pointDeref(p->s_point, 1);
  EXPECT_TRUE(ptrset_isEmpty(d->p_targets));
  CgSymbol *q = var("_q", "*i");
  pointAddTarget(symPoint(q), symPoint(null));
  EXPECT_TRUE(pointMayAlias(p->s_point, 1, q->s_point, 1));
}

TEST_F(Points, TheAddressOfAMemberIsTheAddressOfItsStructure) {
  cgtest_readText(
      "Version 3.2\n\"1 m.c\n[s S1 `i 1 `i 1 ]\n[n S1 pair a b ]\n"
      "[v _s `S1 ~T0 @X0 1 e ]\n[v _p `*i ~T0 @X0 1 e ]\n");
  CgSymbol *s = symFind("_s"), *p = symFind("_p");
  ASSERT_NE(nullptr, s->s_membviews);
  CgNode *member = buildtree(MEMBER, id(s), nodeNewConst(1));
  assign(id(p), buildtree(OP_ADDROF, member, nullptr));
  // The recorded arc starts at the structure object, at the instance's
  // owner degree.
  bool found = false;
  for (CgArc *a : pointArcList())
    if (a->dst == p->s_point) {
      EXPECT_EQ(s->s_point, a->src);
      EXPECT_EQ(0u, a->sdeg);
      found = true;
    }
  EXPECT_TRUE(found);
  complete();
  EXPECT_EQ(Names{"_s"}, targets(p));
}

TEST_F(Points, AddressAndDereferencePointsOfTheFrozenGraph) {
  cgtest_readText("Version 3.2\n\"1 a.c\n[v _ext `i ~T0 @X0 -> 0 `x e ]\n");
  CgSymbol *ext = symFind("_ext"), *p = var("_p", "*i");
  pointArc(symPoint(p), 1, symPoint(ext), 0);
  complete();
  CgPoint *a = symAddrPoint(ext);
  EXPECT_NE(ext->s_point, a);
  EXPECT_EQ(a, symAddrPoint(ext));
  EXPECT_EQ(65535u, a->p_objsize);
  EXPECT_EQ(ext->s_point, pointDeref(a, 1));
  CgPoint *d = pointDeref(p->s_point, 1);
  EXPECT_EQ(d, pointDeref(p->s_point, 1));
  EXPECT_EQ(p->s_point, pointAddr(d));
  EXPECT_TRUE(ptrset_contains(d->p_alias, ext->s_point));
}

TEST_F(Points, DisplayNames) {
  CgPoint *p = pointNew();
  const char *names[] = {"_aaaaaa", "_bbbbb", "_cccccc"};
  for (const char *n : names) pointAddTarget(p, symPoint(var(n, "i")));
  // Newest first: the set order is the reverse of creation.
  EXPECT_STREQ("->(cccccc,bbbbb,...)", pointName(p));
  CgPoint *alias = pointNew();
  ptrset_add(alias->p_alias, symPoint(var("_one", "i")));
  EXPECT_STREQ("(one)", pointName(alias));
  EXPECT_STREQ("one", pointName(symPoint(symFind("_one"))));
}

TEST_F(Points, CallsThroughPointers) {
  CgSymbol *f = var("_f", "(v"), *g = var("_g", "(v"), *k = var("_k", "(i");
  CgSymbol *fp = var("_fp", "*(v"), *gp = var("_gp", "*(v");
  funcMakeParamSyms(fp);
  funcMakeParamSyms(gp);
  assign(id(fp), addr(f));
  assign(id(fp), addr(g));
  assign(id(gp), buildtree(CONV, addr(k), nodeNewType(T("*(v"))));
  // Before completion the pointer itself stands for the call.
  EXPECT_EQ(fp, nodeCallee(deref(id(fp))));
  complete();
  CgSymbol *callee = nodeCallee(deref(id(fp)));
  EXPECT_TRUE(callee == f || callee == g);
  ASSERT_NE(nullptr, f->s_siblings);
  EXPECT_TRUE(ptrset_contains(f->s_siblings, g));
  EXPECT_TRUE(ptrset_contains(g->s_siblings, f));
  // No compatible target: the absolute function for the pointed-to type.
  CgSymbol *abs = nodeCallee(deref(id(gp)));
  EXPECT_STREQ("Absolute function", symName(abs));
  EXPECT_NE(nullptr, abs->s_paramlist);
  // Registers used by the functions a point may call.
  bitset_add(&f->s_regs, 3);
  EXPECT_TRUE(bitset_contains(pointRegsUsed(fp->s_point), 3));
}

TEST_F(Points, FunctionTargetsAreDroppedFromDataPointers) {
  CgSymbol *f = var("_f", "(v"), *fp = var("_fp", "*(v"), *u = var("_u", "*i");
  pointAddTarget(symPoint(fp), symPoint(f));
  // A function target put in place directly, as a merge after completion does.
  ptrset_add(symPoint(u)->p_targets, symPoint(f));
  pointDropFtnTargets(fp->s_point, false);
  EXPECT_EQ(Names{"_f"}, targets(fp));
  pointDropFtnTargets(u->s_point, true);
  EXPECT_EQ(Names{"_f"}, targets(u));
  pointDropFtnTargets(u->s_point, false);
  EXPECT_TRUE(targets(u).empty());
}

// A program of pointers: to globals in two banks, to const data, to
// functions, through structure members and arrays, and passed to a
// function's parameter.
TEST_F(Points, APointerProgram) {
  std::string log;
  std::string vem = cgtest_compile(
      "bank1 int inBank1;\n"
      "bank2 int inBank2;\n"
      "const char table[] = \"rom\";\n"
      "struct holder { int *ptr; void (*handler)(void); };\n"
      "struct holder h;\n"
      "int *arr[2];\n"
      "void on(void) {}\n"
      "void off(void) {}\n"
      "void (*action)(void);\n"
      "int *pick(int *p) { return p; }\n"
      "void main(void) {\n"
      "  int *q;\n"
      "  const char *c;\n"
      "  h.ptr = &inBank1;\n"
      "  arr[0] = &inBank2;\n"
      "  arr[1] = pick(&inBank1);\n"
      "  h.handler = on;\n"
      "  action = off;\n"
      "  if (inBank1) action = on;\n"
      "  action();\n"
      "  q = arr[1];\n"
      "  c = &table[1];\n"
      "  *q = *c;\n"
      "}\n",
      "pointers", {"-QX_,0,bank1", "-QY_,0,bank2"}, &log);
  ASSERT_FALSE(vem.empty()) << log;
  cgtest_readInputs({vem});
  EXPECT_EQ("", allMessages());
  // Reads stay reads: the marks of written objects are the pass's.
  cg_run.classified = 0;
  CgSymbol *bank1 = symFind("_inBank1");
  ASSERT_NE(nullptr, bank1);
  EXPECT_TRUE(typeQualBits(bank1->s_type) & 0x10000);
  // The pass rebuilds every function's trees; the call's argument goes to
  // the parameter as the call lowering records it.
  vector *functions = pcode_reader.function_list;
  for (uint32_t i = 0; i < vec_size(functions); ++i) {
    CgSymbol *fn = static_cast<CgSymbol *>(vec_elementAt(functions, i));
    cg_run.curFunc = fn;
    for (uint32_t k = 0; k < vec_size(fn->s_funcrec->f_stmtNodes); ++k) {
      CgNode *t =
          treeFromSequence(static_cast<vector *>(vec_elementAt(fn->s_funcrec->f_stmtNodes, k)));
      CgNode *call = t != nullptr && t->t_op == ASSIGN ? t->t_right : nullptr;
      if (call != nullptr && call->t_op == CALL && call->t_funptr != nullptr &&
          call->t_funptr->s_paramlist != nullptr && vec_size(call->t_funptr->s_paramlist) == 1) {
        CgNode *arg = call->t_right->t_left;
        CgSymbol *param = static_cast<CgSymbol *>(vec_elementAt(call->t_funptr->s_paramlist, 0));
        pointArc(symPoint(param), 1, arg->t_point, arg->t_pdeg);
      }
    }
    cg_run.curFunc = nullptr;
  }
  EXPECT_LT(complete(), 99);
  CgSymbol *h = symFind("_h");
  ASSERT_NE(nullptr, h->s_membviews);
  CgMemberView *view = static_cast<CgMemberView *>(vec_elementAt(h->s_membviews, 0));
  CgSymbol *ptr = static_cast<CgSymbol *>(vec_elementAt(view->mv_members, 0));
  CgSymbol *handler = static_cast<CgSymbol *>(vec_elementAt(view->mv_members, 1));
  EXPECT_STREQ("_h.ptr", symName(ptr));
  EXPECT_EQ(Names{"_inBank1"}, targets(ptr));
  EXPECT_EQ(Names{"_on"}, targets(handler));
  // Cleared pointers hold the null pointer as well.
  EXPECT_EQ((Names{"NULL", "_inBank1", "_inBank2"}), targets(symFind("_arr")));
  CgSymbol *pick = symFind("_pick");
  EXPECT_EQ(Names{"_inBank1"},
            targets(static_cast<CgSymbol *>(vec_elementAt(pick->s_paramlist, 0))));
  EXPECT_EQ(Names{"_inBank1"}, targets(funcRetvalSym(pick)));
  EXPECT_EQ((Names{"NULL", "_off", "_on"}), targets(symFind("_action")));
  CgSymbol *main = symFind("_main");
  CgSymbol *q = nullptr, *c = nullptr;
  for (uint32_t i = 0; i < vec_size(main->s_locals); ++i) {
    CgSymbol *s = static_cast<CgSymbol *>(vec_elementAt(main->s_locals, i));
    if (symNameIs(s, "main@q")) q = s;
    if (symNameIs(s, "main@c")) c = s;
  }
  ASSERT_NE(nullptr, q);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ((Names{"NULL", "_inBank1", "_inBank2"}), targets(q));
  EXPECT_EQ(Names{"_table"}, targets(c));
  EXPECT_TRUE(symFind("_table")->s_track & T_ADDR);
  // The call through the pointer may reach both functions.
  CgSymbol *on = symFind("_on"), *off = symFind("_off");
  CgSymbol *callee = nodeCallee(deref(id(symFind("_action"))));
  EXPECT_TRUE(callee == on || callee == off);
  ASSERT_NE(nullptr, on->s_siblings);
  EXPECT_TRUE(ptrset_contains(on->s_siblings, off));
}

}  // namespace
