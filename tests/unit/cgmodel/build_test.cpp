// Tree building: operator rules of buildtree with their types, folds,
// points-to facts and warnings, calls resolved and entered in the call
// graph, conversions and constants of a type, the preparation of operands;
// node sequences rebuilt into trees and the expansion of stored logical
// values.
#include <string>

#include "model_test.h"

#include "cg_build.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"
#include "ptrset.h"
#include "records.h"
#include "vector.h"

namespace {

class Build : public ModelTest {
 protected:
  static CgNode *id(CgSymbol *s) { return nodeNewId(s); }
  static CgNode *num(int64_t v, CgType *t) { return nodeConstOfType(static_cast<int32_t>(v), t); }
  static CgType *T(const char *text) { return typeFromString(text); }
  static CgSymbol *var(const char *name, const char *type) { return global(name, T(type)); }
  static CgSymbol *function(const char *name, const char *type) {
    CgSymbol *f = var(name, type);
    f->s_track |= TR_FUNCTION;
    f->s_paramlist = vec_new();
    return f;
  }
  // A tree read from prefix p-code.
  static CgNode *tree(const char *text) {
    PcodeInput in = pcodeTextInput(text);
    return treeRead(&in);
  }
  static std::string shape(CgNode *n) {
    if (n == nullptr) return "?";
    if (n->t_op == ID) return n->t_sym->s_lexname;
    if (n->t_op == CONST) return std::to_string(n->t_val);
    std::string s = PcodeTokenTable[n->t_op];
    if (opIsLeaf(n->t_op)) return s;
    s += "(" + shape(n->t_left);
    if (opIsBinary(n->t_op)) s += "," + shape(n->t_right);
    return s + ")";
  }
};

TEST_F(Build, ComparisonsOperandOrderAndResultTypes) {
  CgSymbol *c = var("_c", "c"), *x = var("_x", "i");
  CgNode *eq = buildtree(OP_EQ, id(c), id(x));
  EXPECT_EQ(x, eq->t_left->t_sym);
  EXPECT_EQ(cg_types.t_bit, eq->t_type);
  CgNode *size = buildtree(OP_HASH, nodeNewType(T("i")), nullptr);
  EXPECT_EQ(cg_types.t_long, size->t_type);
  EXPECT_EQ(typeFindBasic(2, ARITH_UNSIGNED), buildtree(OP_HASHT, id(x), nullptr)->t_type);
  // A source comment moves to the new node.
  CgNode *l = id(x);
  l->t_comment = "x + 1";
  CgNode *sum = buildtree(OP_ADD, l, num(1, cg_types.t_int));
  EXPECT_STREQ("x + 1", sum->t_comment);
  EXPECT_EQ(nullptr, sum->t_left->t_comment);
}

TEST_F(Build, ConstantConditionsSelectTheirAlternative) {
  CgSymbol *a = var("_a", "i"), *b = var("_b", "i");
  for (int64_t cond : {0, 1, 7}) {
    CgNode *colon = buildtree(COLON, id(a), id(b));
    CgNode *r = buildtree(OP_COND, nodeNewConst(cond), colon);
    EXPECT_EQ(cond != 0 ? a : b, r->t_sym) << cond;
  }
  CgNode *kept = buildtree(OP_COND, id(a), buildtree(COLON, id(a), id(b)));
  EXPECT_EQ(OP_COND, kept->t_op);
  EXPECT_EQ(cg_types.t_int, kept->t_type);
}

TEST_F(Build, StoresToUnreferencedObjects) {
  CgSymbol *g = var("_g", "i");
  g->s_track |= TR_UNREFERENCED;
  CgNode *value = num(4, cg_types.t_int);
  CgNode *r = buildtree(ASSIGN, id(g), value);
  EXPECT_EQ(ASSIGN, r->t_op);  // not optimised: kept
  cg_run.optLevel = 9;
  value = num(4, cg_types.t_int);
  EXPECT_EQ(value, buildtree(ASSIGN, id(g), value));
  // Through a member and a dereferenced address as well.
  value = num(5, cg_types.t_int);
  CgNode *through = buildtree(STAR, buildtree(OP_ADDROF, id(g), nullptr), nullptr);
  EXPECT_EQ(value, buildtree(ASSIGN, through, value));
}

TEST_F(Build, ConversionsAndConstantsOfAType) {
  CgNode *c = nodeNewConst(300);
  CgNode *t = nodeNewType(cg_types.t_uchar);
  CgNode *r = nodeConvert(c, t);
  EXPECT_EQ(c, r);
  EXPECT_EQ(44, r->t_val);
  EXPECT_EQ(std::vector<int>{751}, takeNumbers());
  CgSymbol *b = var("_b", "uc");
  CgNode *widened = nodeConvert(id(b), nodeNewType(cg_types.t_int));
  EXPECT_EQ(CONV, widened->t_op);
  EXPECT_EQ(cg_types.t_int, widened->t_type);
  // A conversion to the same size and class only retypes.
  CgNode *same = nodeConvert(id(var("_s", "s")), nodeNewType(cg_types.t_int));
  EXPECT_EQ(ID, same->t_op);
  EXPECT_EQ(cg_types.t_int, same->t_type);
  CgNode *k = nodeConstOfType(-1, cg_types.t_uchar);
  EXPECT_EQ(CONST, k->t_op);
  EXPECT_EQ(255, k->t_val);
}

TEST_F(Build, MembersStringsAndNegatedSubtrahends) {
  cgtest_readText(
      "Version 3.2\n\"1 m.c\n[s S1 `c 1 `i 1 ]\n[n S1 pair lo hi ]\n"
      "[v _p `S1 ~T0 @X0 1 e ]\n");
  CgSymbol *p = symFind("_p");
  CgNode *offset = buildtree(MEMBER, nodeNewType(p->s_type), nodeNewConst(1));
  ASSERT_EQ(CONST, offset->t_op);
  EXPECT_EQ(1, offset->t_val);
  CgNode *m = buildtree(MEMBER, id(p), nodeNewConst(1));
  ASSERT_NE(nullptr, m->t_sym);
  EXPECT_STREQ("hi", m->t_sym->s_realname);
  EXPECT_EQ(cg_types.t_int, m->t_type);
  // The member's point is its instance in the object.
  ASSERT_NE(nullptr, m->t_point);
  EXPECT_STREQ("_p.hi", symName(m->t_point->p_sym));
  EXPECT_EQ(1u, vec_size(p->s_point->p_structs));
  CgNode *s = buildtree(OP_STRING, nodeNewConst(3), nullptr);
  ASSERT_EQ(OP_ADDROF, s->t_op);
  EXPECT_STREQ("STR_3", symName(s->t_left->t_sym));
  CgSymbol *x = var("_x", "i");
  CgNode *d = buildtree(OP_SUB, id(x), buildtree(OP_NEG, num(2, cg_types.t_int), nullptr));
  EXPECT_EQ("+(_x,2)", shape(d));
}

TEST_F(Build, CallsAreResolvedAndEntered) {
  CgSymbol *caller = function("_main", "(v"), *callee = function("_get", "(i");
  cg_run.curFunc = caller;
  caller->s_track |= TR_FUNCTION;
  CgNode *call = buildtree(CALL, id(callee), nullptr);
  EXPECT_EQ(callee, call->t_funptr);
  EXPECT_EQ(cg_types.t_int, call->t_type);
  EXPECT_TRUE(callee->s_track & TR_CALLED);
  EXPECT_FALSE(caller->s_track & TR_FUNCTION);
  ASSERT_NE(nullptr, callee->s_calls);
  EXPECT_EQ(callee, callee->s_calls->c_sym);
  EXPECT_EQ(symPoint(funcRetvalSym(callee)), call->t_point);
  // An incomplete prototype is warned about, directly or through a pointer.
  CgNode *f = id(callee);
  f->t_flag |= NF_NOPROTO;
  buildtree(CALL, f, nullptr);
  EXPECT_EQ(std::vector<int>{1518}, takeNumbers());
  // A call to a constant address calls the absolute function there.
  CgNode *abs = buildtree(
      CALL, buildtree(STAR, nodeConvert(nodeNewConst(0x100), nodeNewType(T("*(v"))), nullptr),
      nullptr);
  ASSERT_EQ(ID, abs->t_left->t_op);
  EXPECT_STREQ("Absolute function", symName(abs->t_funptr));
  EXPECT_EQ(0x100u, abs->t_funptr->s_absaddr);
  cg_run.curFunc = nullptr;
}

TEST_F(Build, ACallThroughANullPointerIsDropped) {
  CgSymbol *fp = var("_fp", "*(v");
  funcMakeParamSyms(fp);
  // After completion the pointer's only target is the NULL object.
  pointAddTarget(symPoint(fp), symPoint(nullTargetSym()));
  cg_points.pointGraphCompleted = 1;
  CgNode *call = buildtree(CALL, buildtree(STAR, id(fp), nullptr), nullptr);
  EXPECT_EQ(std::vector<int>{1471}, takeNumbers());
  ASSERT_EQ(CONST, call->t_op);
  EXPECT_EQ(0, call->t_val);
  EXPECT_EQ(cg_types.t_uchar, call->t_type);
}

TEST_F(Build, WarningsOfBuilding) {
  CgSymbol *p = var("_p", "*i");
  CgNode *bare = id(p);
  bare->t_point = nullptr;
  buildtree(STAR, bare, nullptr);
  EXPECT_NE(std::string::npos, allMessages().find("dereferencing uninitialized pointer \"p\""));
  cgtest_clearMessages();
  cgtest_readText(
      "Version 3.2\n\"1 old.h\n[t ~ __deprecated__ ]\n[t T1 __deprecated__ ]\n"
      "[v _old `i ~T1 @X0 1 e ]\n\"9 new.c\n");
  CgSymbol *old = symFind("_old");
  buildtree(ASSIGN, id(var("_n", "i")), id(old));
  buildtree(ASSIGN, id(var("_m", "i")), id(old));
  // Once per position.
  ASSERT_EQ(std::vector<int>{1385}, takeNumbers());
}

TEST_F(Build, ReadsOfConstantAndClearedObjects) {
  cgtest_readText(
      "Version 3.2\n\"1 r.c\n[v _k `Ci ~T0 @X0 1 e ]\n[i _k\n-> 7 `i\n]\n"
      "[v _z `i ~T0 @X0 1 e ]\n[v _w `i ~T0 @X0 1 e ]\n[i _w\n-> 3 `i\n]\n");
  CgSymbol *k = symFind("_k"), *z = symFind("_z"), *w = symFind("_w");
  CgNode *r = buildtree(OP_ADD, id(k), num(1, cg_types.t_int));
  ASSERT_EQ(CONST, r->t_left->t_op);
  EXPECT_EQ(7, r->t_left->t_val);
  EXPECT_TRUE(k->s_flags & SF_VALUE_FOLDED);
  // Before classification other objects stay.
  EXPECT_EQ(ID, buildtree(OP_ADD, id(z), num(1, cg_types.t_int))->t_left->t_op);
  classifyGlobals();
  // Until the whole-program pass has marked every assignment, an object not
  // yet seen written may still be assigned: its reads stay.
  EXPECT_EQ(ID, buildtree(OP_ADD, id(z), num(1, cg_types.t_int))->t_left->t_op);
  cg_pass.lateTreePhase = true;
  CgNode *zero = buildtree(OP_ADD, id(z), num(1, cg_types.t_int))->t_left;
  ASSERT_EQ(CONST, zero->t_op);
  EXPECT_EQ(0, zero->t_val);
  EXPECT_TRUE(zero->t_flag & NF_CLEAREDREAD);
  EXPECT_TRUE(z->s_flags & SF_CLEARED_READS);
  EXPECT_EQ(3, buildtree(OP_ADD, id(w), num(1, cg_types.t_int))->t_left->t_val);
  // An object that is written keeps its reads.
  w->s_flags |= SF_WRITTEN;
  EXPECT_EQ(ID, buildtree(OP_ADD, id(w), num(1, cg_types.t_int))->t_left->t_op);
}

TEST_F(Build, SequencesAreRebuiltIntoTrees) {
  cgtest_readText(
      "Version 3.2\n\"1 s.c\n[v _f `(i ~T0 @X0 1 ef1`i ]\n{\n[e :U _f ]\n"
      "[v _a `i ~T0 @X0 1 r1 ]\n[e ) + _a -> 2 `i ]\n}\n");
  CgSymbol *f = symFind("_f");
  vector *seq = static_cast<vector *>(vec_elementAt(f->s_funcrec->f_stmtNodes, 1));
  cg_run.curFunc = f;
  CgNode *t = treeFromSequence(seq);
  // The statement was stored lowered: the conversion of the constant is
  // folded into it.
  EXPECT_EQ(")(+(_a,2))", shape(t));
  // The sequence itself is unchanged and can be rebuilt again.
  EXPECT_EQ(shape(t), shape(treeFromSequence(seq)));
  // A rebuild at interrupt level 2 refers to the duplicate's parameter.
  CgSymbol *copy = global("i2_f", T("(i"));
  copy->s_paramlist = vec_new();
  CgSymbol *copyParam = symNew();
  copyParam->s_storage = ST_PARAM;
  copyParam->s_owner = copy;
  vec_add(copy->s_paramlist, copyParam);
  f->s_copies = vec_new();
  vec_setAt(f->s_copies, copy, 2);
  cg_points.pointGraphCompleted = 1;
  cg_run.curIntLevel = 4;
  CgNode *dup = treeFromSequence(seq);
  EXPECT_EQ(copyParam, dup->t_left->t_left->t_sym);
  cg_run.curIntLevel = 1;
  // A record key in a sequence gives no tree.
  vector *bad = vec_new();
  CgNode *key = nodeNew();
  key->t_op = REC_PRAGMA;
  vec_add(bad, key);
  EXPECT_EQ(nullptr, treeFromSequence(bad));
  EXPECT_NE(std::string::npos, allMessages().find("bad entry on node sequence"));
  cg_run.curFunc = nullptr;
}

TEST_F(Build, LogicalValuesBecomeBranches) {
  CgSymbol *x = var("_x", "i"), *a = var("_a", "i"), *b = var("_b", "i");
  struct Case {
    uint32_t op;
    CgSymbol *right;
    const char *expected;
  } cases[] = {
      {OP_OROR, b, "=(_x,1) $(_a,L) $(_b,L) =(_x,0) :U(L)"},
      {OP_ANDAND, b, "=(_x,0) $(!(_a),L) $(!(_b),L) =(_x,1) :U(L)"},
      {OP_ANDAND, x, "$(!(_a),L) $(!(_x),L) =(_x,1) $U(M) :U(L) =(_x,0) :U(M)"},
  };
  for (const Case &c : cases) {
    vector *stmts = vec_new();
    CgNode *logical = buildtree(c.op, id(a), id(c.right));
    CgNode *dest = id(x);
    EXPECT_EQ(dest, nodeExpandLogical(ASSIGN, dest, logical, stmts));
    std::string text;
    int64_t first = 0;
    for (uint32_t i = 0; i < vec_size(stmts); ++i) {
      std::string s = shape(static_cast<CgNode *>(vec_elementAt(stmts, i)));
      // Labels by their order of appearance.
      for (size_t at = s.find_first_of("0123456789"); at != std::string::npos;) {
        size_t end = s.find_first_not_of("0123456789", at);
        int64_t v = std::stoll(s.substr(at, end - at));
        if (v > 1) {
          if (first == 0) first = v;
          s.replace(at, end - at, v == first ? "L" : "M");
        }
        at = s.find_first_of("0123456789", at + 1);
      }
      text += (i ? " " : "") + s;
    }
    EXPECT_EQ(c.expected, text);
  }
  // A return of a && b: the final label is handed back.
  vector *stmts = vec_new();
  cg_run.curFunc = function("_r", "(i");
  CgNode *force = buildtree(FORCE, id(a), nullptr);
  CgNode *end = nodeExpandLogical(FORCE, force, buildtree(OP_ANDAND, id(a), id(b)), stmts);
  ASSERT_EQ(LABEL, end->t_op);
  EXPECT_EQ(6u, vec_size(stmts));
  EXPECT_EQ(FORCE, static_cast<CgNode *>(vec_elementAt(stmts, 2))->t_op);
  cg_run.curFunc = nullptr;
}

}  // namespace
