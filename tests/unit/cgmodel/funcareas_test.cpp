// Function areas, return-value symbols, parameters made from types, the
// parameter layout, functions at absolute addresses and temporaries; and
// the classification of globals with its order, totals and messages, and
// the writers of the configuration settings.
#include <string>

#include "model_test.h"

#include "alert.h"
#include "bitset.h"
#include "ptrset.h"
#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_node.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "cfgdata.h"
#include "pcode.h"
#include "vector.h"

namespace {

class Areas : public ModelTest {
 protected:
  static CgType *T(const char *text) { return typeFromString(text); }
  static CgSymbol *param(CgSymbol *fn, uint32_t i) {
    return static_cast<CgSymbol *>(vec_elementAt(fn->s_paramlist, i));
  }
  // A function read from p-code with parameters of the given types.
  static CgSymbol *function(const std::string &name, const std::string &type) {
    cgtest_readText("Version 3.2\n\"1 f.c\n[v " + name + " `" + type + " ~T0 @X0 0 e ]\n");
    return symFind(name.c_str());
  }
};

TEST_F(Areas, AreaAndReturnValueSymbols) {
  CgSymbol *f = global("_get", T("(*i"));
  f->s_callname = "_get";
  CgSymbol *parea = funcParamAreaSym(f), *aarea = funcAutoAreaSym(f), *rv = funcRetvalSym(f);
  EXPECT_STREQ("?_get", symName(parea));
  EXPECT_STREQ("??_get", symName(aarea));
  EXPECT_STREQ("sp__get", symName(rv));
  EXPECT_EQ(ST_PARAM, parea->s_storage);
  EXPECT_EQ(ST_AUTO, aarea->s_storage);
  EXPECT_EQ(f, parea->s_owner);
  EXPECT_TRUE(parea->s_flags & SF_AREA);
  EXPECT_EQ(rv, rv->s_retval);
  EXPECT_EQ(rv, funcRetvalSym(f));
  // The return value has a pointer type of its own, to the same type.
  ASSERT_EQ(T_PTR, rv->s_type->t_item);
  EXPECT_NE(typeUnqual(f->s_type)->t_sub, rv->s_type);
  EXPECT_EQ(cg_types.t_int, rv->s_type->t_sub);
  EXPECT_EQ(rv->s_type, parea->s_type);
  // A global function whose area name is taken gets a clash-free one.
  CgSymbol *g = global("_clash", T("(v"));
  symClaimName("?_clash", global("_other", T("i")));
  EXPECT_EQ(0u, std::string(symName(funcParamAreaSym(g))).find("?"));
  EXPECT_STRNE("?_clash", symName(g->s_parea));
}

TEST_F(Areas, ParametersFromTheTypeAreLaidOut) {
  CgSymbol *f = function("_f", "(v");
  // Declared only: parameters made from the type and laid out.
  cgtest_readText("Version 3.2\n\"1 g.c\n[v _g `(v ~T0 @X0 0 ef3`c`i`*c ]\n");
  CgSymbol *g = symFind("_g");
  ASSERT_EQ(3u, vec_size(g->s_paramlist));
  CgSymbol *p0 = param(g, 0), *p1 = param(g, 1), *p2 = param(g, 2);
  EXPECT_STREQ("_g$0", symName(p0));
  // A single byte first parameter arrives in W and lives there.
  EXPECT_EQ(1u, p0->s_reg);
  EXPECT_EQ(ST_AUTO, p0->s_storage);
  EXPECT_TRUE(p0->s_track & TR_INREG);
  // The others follow one another from the area's start.
  EXPECT_EQ(ST_PARAM, p1->s_storage);
  EXPECT_EQ(0, p1->s_offset);
  EXPECT_EQ(2, p2->s_offset);
  EXPECT_TRUE(p1->s_flags & SF_IN_AREA);
  EXPECT_EQ(TR_NOTREG, p1->s_track & (TR_NOTREG | TR_INREG | TR_REGCURRENT | TR_NOTREG2));
  // s_parshift moves the memory parameters up.
  g->s_parshift = 3;
  EXPECT_EQ(5u, funcLayoutParams(g));
  EXPECT_EQ(3, p1->s_offset);
  EXPECT_TRUE(bitset_contains(g->s_paramregs, 1));
  EXPECT_TRUE(bitset_contains(cg_funcs.paramRegs, 1));
  (void)f;
}

TEST_F(Areas, ReentrantParametersGoDownwards) {
  cgtest_readText("Version 3.2\n\"1 r.c\n[v _r `R(v ~T0 @X0 0 ef3`c`i`l ]\n");
  CgSymbol *r = symFind("_r");
  ASSERT_TRUE(r->s_track & TR_REENTRANT);
  funcLayoutParams(r);
  // No parameter in W; decreasing offsets below the return-value base.
  EXPECT_EQ(0u, param(r, 0)->s_reg);
  EXPECT_EQ(-1, param(r, 0)->s_offset);
  EXPECT_EQ(-3, param(r, 1)->s_offset);
  EXPECT_EQ(-7, param(r, 2)->s_offset);
}

TEST_F(Areas, FunctionPointersGetParametersFromTheirType) {
  cgtest_readText("Version 3.2\n\"1 p.c\n[v _fp `*(v ~T0 @X0 1 e ]\n");
  CgSymbol *fp = symFind("_fp");
  ASSERT_NE(nullptr, fp->s_paramlist);
  EXPECT_EQ(0u, vec_size(fp->s_paramlist));
  CgSymbol *cb = global("_cb", T("*(v"));
  typeUnqual(cb->s_type->t_sub)->t_members = vec_new();
  vec_add(typeUnqual(cb->s_type->t_sub)->t_members, T("*(v"));
  funcMakeParamSyms(cb);
  ASSERT_EQ(1u, vec_size(cb->s_paramlist));
  // A parameter that is itself a function pointer gets its own.
  EXPECT_NE(nullptr, param(cb, 0)->s_paramlist);
  EXPECT_STREQ("_cb", symCallName(cb));
}

TEST_F(Areas, AbsoluteFunctions) {
  CgSymbol *a = funcAbsSym(0x200, T("(v"));
  EXPECT_EQ(a, funcAbsSym(0x200, T("(v")));
  EXPECT_STREQ("Absolute function", symName(a));
  EXPECT_TRUE(a->s_flags & ABSADDR);
  EXPECT_EQ(0x200u, a->s_absaddr);
  EXPECT_NE(nullptr, a->s_locals);
  ASSERT_NE(nullptr, a->s_calls);
  EXPECT_EQ(a, a->s_calls->c_sym);
  EXPECT_NE(a, funcAbsSym(0x300, T("(v")));
  EXPECT_EXIT(
      {
        alert_setFunc(nullptr);
        funcAbsSym(0x200, T("(i"));
      },
      testing::ExitedWithCode(1), "Function @ absolute address 0x200");
  // A constant address converted to a pointer designates an object.
  EXPECT_EQ(a, constAddrSym(0x200, T("(v"), T("*(v"), true));
  EXPECT_STREQ("NULL", symName(constAddrSym(0, T("i"), T("*i"), true)));
  EXPECT_STREQ("RAM", symName(constAddrSym(0, T("i"), T("*i"), false)));
}

TEST_F(Areas, Temporaries) {
  CgSymbol *f = global("_f", T("(v"));
  CgNode *bit = nodeNewConst(1);
  bit->t_type = cg_types.t_bit;
  CgSymbol *t1 = newNodeTempVar(f, bit, true);
  EXPECT_EQ(cg_types.t_uchar, t1->s_type);
  EXPECT_EQ("_f$" + std::to_string(t1->s_serial), symName(t1));
  EXPECT_EQ(ST_AUTO, t1->s_storage);
  EXPECT_EQ(1u, vec_size(f->s_locals));
  EXPECT_EQ(1u, vec_size(f->s_templist));
  // Numbered temporaries come back in the same order after a reset.
  CgNode *word = nodeNewConst(2);
  word->t_type = cg_types.t_int;
  CgSymbol *r1 = reuseNodeTempVar(f, word), *r2 = reuseNodeTempVar(f, word);
  EXPECT_NE(r1, r2);
  f->s_tempcount = 0;
  EXPECT_EQ(r1, reuseNodeTempVar(f, word));
  EXPECT_EQ(r2, reuseNodeTempVar(f, word));
  EXPECT_EQ(3u, vec_size(f->s_locals));
  // A pointer temporary made after completion takes the node's targets.
  CgSymbol *x = global("_x", T("i"));
  CgNode *ptr = nodeNewConst(0);
  ptr->t_type = T("*i");
  ptr->t_point = pointNew();
  pointAddTarget(ptr->t_point, symPoint(x));
  cg_points.pointGraphCompleted = 1;
  CgSymbol *pt = newNodeTempVar(f, ptr, false);
  EXPECT_TRUE(ptrset_contains(cg_points.allPoints, pt->s_point));
  EXPECT_TRUE(ptrset_contains(pt->s_point->p_targets, x->s_point));
  EXPECT_EQ(ptr->t_point->p_flags, pt->s_point->p_flags);
}

// ---------------------------------------------------------------------------
// Classification

class Classify : public ModelTest {};

TEST_F(Classify, ListsMessagesAndOrder) {
  cgtest_readText(
      "Version 3.2\n\"1 c.c\n[t ~ __noload__ ]\n[t T1 __noload__ ]\n"
      "[v _k `Ci ~T0 @X0 1 e ]\n[v _abs `Ci ~T0 @X0 1 e@32 ]\n[v _ext `Ci ~T0 @X0 0 e ]\n"
      "[v _skip `i ~T1 @X0 1 e ]\n[v _keep `Si ~T0 @X0 1 e ]\n"
      "[v _taken `i ~T0 @X0 1 e ]\n[v _big `l ~T0 @X0 1 e ]\n[v _late `i ~T0 @X0 1 e ]\n"
      "[v _p `*i ~T0 @X0 1 e ]\n");
  symFind("_taken")->s_track |= T_ADDR;
  classifyGlobals();
  // The const object without initialiser is warned about; absolute and
  // external ones are not.
  ASSERT_EQ(std::vector<int>{746}, takeNumbers());
  auto names = [](vector *list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(list); ++i)
      out.emplace_back(symName(static_cast<CgSymbol *>(vec_elementAt(list, i))));
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"_ext", "_abs", "_k"}), names(cg_globals.constList));
  EXPECT_EQ((std::vector<std::string>{"_keep", "_skip"}), names(cg_globals.noloadList));
  // Larger first, the address-taken one last, equal ones later first.
  EXPECT_EQ((std::vector<std::string>{"_big", "_p", "_late", "_taken"}),
            names(cg_globals.clearedList));
  EXPECT_EQ(cg_spaces.code, symFind("_k")->s_space);
  EXPECT_NE(nullptr, symFind("_k")->s_initlist);
  EXPECT_EQ(2u, cg_globals.constBytes);
  EXPECT_EQ(2u, cg_globals.absConstBytes);
  EXPECT_EQ(11u, cg_globals.clearedBytes);
  EXPECT_EQ(4u, cg_globals.noloadBytes);
  // A cleared pointer points to the null object.
  EXPECT_FALSE(cg_points.arcs.empty());
  // The persistent bit leaves the types of initialised and const objects.
  EXPECT_EQ(GL_NOLOAD, symFind("_keep")->s_classlist);
}

TEST_F(Classify, ConfigurationWriters) {
  cg_run.cfgPrefix = "__cfg_";
  testing::internal::CaptureStdout();
  cfgWriteSymbols("FOSC", CFG_BYNAME, "HS", 0);
  cfgWriteSymbols("WDTPS", CFG_LITERAL, nullptr, 0x1F);
  cfgWriteDirective("FOSC", CFG_BYNAME, "HS", 0);
  cfgWriteDirective("WDTPS", CFG_LITERAL, nullptr, 0x1F);
  EXPECT_EQ(
      "global __cfg_FOSC$HS\n__cfg_FOSC$HS equ 0x0\n"
      "global __cfg_WDTPS$\n__cfg_WDTPS$ equ 0x1F\n"
      "\tconfig FOSC = \"HS\"\n\tconfig WDTPS = 0x1F\n",
      testing::internal::GetCapturedStdout());
}

}  // namespace
