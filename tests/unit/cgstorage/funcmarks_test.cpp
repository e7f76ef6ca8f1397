// Function marks and the feature summary: reentrancy marks of a function
// and its data, the profiling check, and the lines of the -F run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_test.h"

#include "chip.h"
#include "vector.h"

#include "cg_funcmarks.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"

namespace {

// The tests set marks, flags and call depths on function symbols, then call the marking functions
// or print the feature summary. Marking a function reaches beyond it, to its locals and parameters
// and to the run-wide flag in cg_run, and the summary reads such run-wide state as well as the
// symbols.
class FuncMarks : public ModelTest {};

CgSymbol *function(const char *name) { return global(name, typeDerive(cg_types.t_void, T_FTN)); }

// What the feature summary writes to standard output.
std::string summaryText() { return cgtest_stdoutOf(pfDump); }

TEST_F(FuncMarks, ReentrantFunctionsTakeTheirDataToTheStack) {
  CgSymbol *fn = function("_fn");
  fn->s_space = cg_spaces.data;
  CgSymbol *local = global("_fn$l", cg_types.t_int);
  CgSymbol *param = global("_fn$p", cg_types.t_int);
  fn->s_locals = vec_new();
  vec_add(fn->s_locals, local);
  fn->s_paramlist = vec_new();
  vec_add(fn->s_paramlist, param);
  // The result tells whether something changed. The first call marks the function, moves it and
  // its data to the stack space and returns true; a repeat returns false.
  EXPECT_TRUE(funcMarkReentrant(fn));
  EXPECT_TRUE(cg_run.reentrant);
  EXPECT_EQ(cg_spaces.stack, fn->s_space);
  for (CgSymbol *s : {fn, local, param}) EXPECT_TRUE(s->s_track & TR_REENTRANT) << s->s_lexname;
  EXPECT_EQ(cg_spaces.stack, local->s_space);
  EXPECT_EQ(cg_spaces.stack, param->s_space);
  EXPECT_FALSE(funcMarkReentrant(fn));  // already reentrant
  // Forcing keeps a state of its own: it still returns true on a function that is already
  // reentrant, and false only when repeated.
  EXPECT_TRUE(funcForceReentrant(fn));
  EXPECT_FALSE(funcForceReentrant(fn));
}

TEST_F(FuncMarks, FunctionsThatMayNotBeReentrant) {
  CgSymbol *fn = function("_fixed");
  // TR_NOREENT wins over both calls: neither marks the function, and the run-wide flag stays
  // clear.
  fn->s_track |= TR_NOREENT;
  EXPECT_FALSE(funcMarkReentrant(fn));
  EXPECT_FALSE(funcForceReentrant(fn));
  EXPECT_FALSE(fn->s_track & TR_REENTRANT);
  EXPECT_FALSE(cg_run.reentrant);
}

TEST_F(FuncMarks, ProfilingNeedsAHardwareStackLevel) {
  CgSymbol *fn = function("_deep");
  fn->s_flags |= SF_PROFILE;
  EXPECT_FALSE(funcCheckProfiling(fn, true));  // not requested
  EXPECT_FALSE(fn->s_flags & SF_PROFILE);
  cg_run.runtime |= RT_FLP;
  // One free level is the limit. At c_stackdepth - 1 the check passes and sets SF_PROFILE again,
  // which the first call had cleared; at c_stackdepth it clears the flag and reports 1461. Without
  // RT_FLP the flag goes without a message.
  fn->s_calldepth = cg_run.chip->c_stackdepth - 1;
  EXPECT_TRUE(funcCheckProfiling(fn, true));
  EXPECT_TRUE(fn->s_flags & SF_PROFILE);
  fn->s_calldepth = cg_run.chip->c_stackdepth;
  EXPECT_FALSE(funcCheckProfiling(fn, true));
  EXPECT_FALSE(fn->s_flags & SF_PROFILE);
  EXPECT_EQ(std::vector<int>{1461}, takeNumbers());
}

TEST_F(FuncMarks, TheFeatureSummary) {
  CgSymbol *printf_ = function("_printf");
  printf_->s_class = CLASS_VAR;
  // The flags are printed in decimal, so 0x11 appears as 17. The indirectly called function gets
  // 0x1000000 added to its 0x2, which prints as 16777218, and the unreferenced one is left out.
  printf_->s_pfflags = 0x11;
  CgSymbol *indirect = function("_sprintf");
  indirect->s_pfflags = 0x2;
  indirect->s_flags |= SF_INDIRECT;
  CgSymbol *unused = function("_fprintf");
  unused->s_pfflags = 0x4;
  unused->s_track |= TR_UNREFERENCED;
  cg_run.addrqualHighest = 8;
  std::string text = summaryText();
  EXPECT_NE(std::string::npos, text.find("_printf\t17\n")) << text;
  EXPECT_NE(std::string::npos, text.find("_sprintf\t16777218\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("_fprintf")) << text;
  // the generic lines, then the target's, end the summary
  size_t tail = text.find("any_reent___");
  // Must stop the test here, because substr() below throws when the position is npos.
  ASSERT_NE(std::string::npos, tail) << text;
  EXPECT_EQ(
      "any_reent___ 0\nany_mintvg___ 0\nany_indir_calls___ 0\nany_duplicates___ 0\n"
      "any_interrupts___ 0\nany_addrqual___ 8\nany_longlongs___ 0\nany_setjmp___ 0\n",
      text.substr(tail));
  // The added bit is stored in the symbol, not just printed, so producing the summary changes
  // s_pfflags.
  EXPECT_EQ(0x2u | 0x1000000u, indirect->s_pfflags);
}

}  // namespace
