// The whole-program pass and what it drives: call arcs and reference
// counts, the parameter-size bookkeeping of calls, the machine-state
// tracker across calls, and, over programs written by the installed cprep
// and vem, reentrancy, recursion and the per-level copies of functions
// that the feature pass decides.
#include <string>
#include <vector>

#include "model_test.h"

#include "dag.h"
#include "ptrset.h"
#include "vector.h"

#include "cg_funcrec.h"
#include "cg_node.h"
#include "cg_optim.h"
#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "interrupts.h"

namespace {

CgSymbol *function(const char *name) {
  CgSymbol *f = global(name, typeFromString("(i"));
  f->s_track |= TR_FUNCTION;
  f->s_paramlist = vec_new();
  return f;
}

// A call of the function, or through the pointer point whose targets are
// the functions.
CgNode *directCall(CgSymbol *fn) {
  CgNode *call = nodeNew();
  call->t_op = CALL;
  call->t_left = nodeNewId(fn);
  return call;
}

CgNode *pointerCall(const std::vector<CgSymbol *> &targets) {
  CgPoint *p = new CgPoint{};
  p->p_targets = ptrset_new(nullptr);
  for (CgSymbol *t : targets) ptrset_add(p->p_targets, symPoint(t));
  CgNode *ptr = nodeNew();
  ptr->t_op = ID;
  ptr->t_point = p;
  CgNode *star = nodeNew();
  star->t_op = STAR;
  star->t_left = ptr;
  CgNode *call = nodeNew();
  call->t_op = CALL;
  call->t_left = star;
  return call;
}

// ---------------------------------------------------------------------------
// Call arcs

class CallGraph : public ModelTest {};

TEST_F(CallGraph, RepeatedCallsMakeOneArcAndCountEveryCall) {
  CgSymbol *caller = function("_caller"), *callee = function("_callee");
  addCallNode(caller);
  addCallNode(callee);
  EXPECT_TRUE(callee->s_calls->c_flags & CN_FUNCTION);
  EXPECT_TRUE(addCallArc(caller, callee, false, 0));
  EXPECT_FALSE(addCallArc(caller, callee, false, 0));
  EXPECT_EQ(2u, callee->s_refs);
  EXPECT_FALSE(funcIsLeaf(caller));
  EXPECT_TRUE(funcIsLeaf(callee));
  // A direct call leaves the callee's address unused; a callee without a
  // body is an external function, numbered once.
  EXPECT_FALSE(callee->s_calls->c_flags & CN_ADDRUSED);
  ASSERT_NE(nullptr, cg_calls.externals);
  EXPECT_EQ(1u, vec_size(cg_calls.externals));
  EXPECT_EQ(1u, callee->s_extindex);
  // No node for the callee: no arc.
  CgSymbol *unknown = function("_unknown");
  EXPECT_FALSE(addCallArc(caller, unknown, false, 0));
  EXPECT_EQ(0u, unknown->s_refs);
}

TEST_F(CallGraph, ACallThroughAPointerMarksTheAddressAsUsed) {
  CgSymbol *caller = function("_caller"), *target = function("_target");
  addCallNode(caller);
  addCallNode(target);
  EXPECT_TRUE(addCallArc(caller, target, true, ARC_DIRECT));
  EXPECT_TRUE(target->s_calls->c_flags & CN_ADDRUSED);
  EXPECT_TRUE(target->s_flags & SF_INDIRECT);
}

// ---------------------------------------------------------------------------
// Parameter sizes of calls

class ParamSizes : public ModelTest {};

TEST_F(ParamSizes, CallsRaiseTheSizesAndLateChangesAskForARebuild) {
  CgSymbol *f = function("_f");
  f->s_parmin = -1;
  cg_pass.allocIteration = 1;
  cg_pass.rebuildSet = ptrset_new(nullptr);
  // No argument bytes in a compound assignment change nothing.
  symSetParsize(f, 0, true);
  EXPECT_EQ(0u, f->s_parsize);
  EXPECT_EQ(-1, f->s_parmin);
  // The first iteration sets the minimum; a compound assignment counts the
  // bytes twice.
  symSetParsize(f, 3, true);
  EXPECT_EQ(6, f->s_parmin);
  EXPECT_EQ(6u, f->s_parsize);
  EXPECT_EQ(0u, ptrset_size(cg_pass.rebuildSet));
  // A later iteration with another minimum puts the function in the
  // rebuild set; the size only grows.
  cg_pass.allocIteration = 2;
  symSetParsize(f, 2, false);
  EXPECT_EQ(2, f->s_parmin);
  EXPECT_EQ(6u, f->s_parsize);
  EXPECT_TRUE(ptrset_contains(cg_pass.rebuildSet, f));
  // The same minimum again asks for nothing.
  CgSymbol *g = function("_g");
  g->s_parmin = 4;
  symSetParsize(g, 4, false);
  EXPECT_FALSE(ptrset_contains(cg_pass.rebuildSet, g));
  // With a variable-argument start a larger call only raises the size.
  CgSymbol *v = function("_v");
  v->s_vastart = 1;
  v->s_parmin = 2;
  symSetParsize(v, 5, false);
  EXPECT_EQ(2, v->s_parmin);
  EXPECT_EQ(5u, v->s_parsize);
  EXPECT_FALSE(ptrset_contains(cg_pass.rebuildSet, v));
}

// ---------------------------------------------------------------------------
// The machine-state tracker

class Tracker : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    trackedState = {};
    trackedState.used = 1;
    cg_run.codeOutputOff = 1;
    cg_pass.phase = PHASE_ALLOC;
    cg_run.optLevel = 9;
  }
  static void setState(uint64_t known, uint64_t values) {
    trackedState.known = known;
    trackedState.values = values;
  }
};

TEST(TrackerMeet, KeepsTheKnownBitsOnWhichBothAgree) {
  CgStatePair same = state_meet(0x3F, 0x05, 0x3F, 0x05);
  EXPECT_EQ(0x3Fu, same.known);
  CgStatePair differ = state_meet(0x3F, 0x05, 0x0F, 0x06);
  EXPECT_EQ(0x0Cu, differ.known);
  EXPECT_EQ(0x05u, differ.values);
}

TEST_F(Tracker, EntryStatesMeetOverTheCallSites) {
  CgSymbol *f = function("_f");
  setState(0x3F, 0x01);
  state_noteCallEntry(directCall(f));
  EXPECT_TRUE(f->s_entryseen);
  EXPECT_EQ(0x3Fu, f->s_entrystate[0]);
  EXPECT_EQ(0x01u, f->s_entrystate[1]);
  // A second site with another bank: the bits that differ are unknown.
  setState(0x3F, 0x02);
  state_noteCallEntry(directCall(f));
  EXPECT_EQ(0x3Cu, f->s_entrystate[0]);
  // Outside the dry emission passes nothing is noted.
  CgSymbol *g = function("_g");
  cg_run.codeOutputOff = 0;
  state_noteCallEntry(directCall(g));
  EXPECT_FALSE(g->s_entryseen);
  // Before the allocation loop neither.
  cg_run.codeOutputOff = 1;
  cg_pass.phase = PHASE_CHOOSE2;
  state_noteCallEntry(directCall(g));
  EXPECT_FALSE(g->s_entryseen);
}

TEST_F(Tracker, LowOptimisationGivesNonReentrantCalleesNothingKnown) {
  cg_run.optLevel = 1;
  cg_run.data_stack_model = STACK_COMPILED;
  CgSymbol *plain = function("_plain"), *reent = function("_reent");
  reent->s_track |= TR_REENTRANT;
  setState(0x3F, 0x03);
  state_noteCallEntry(directCall(plain));
  state_noteCallEntry(directCall(reent));
  EXPECT_EQ(0u, plain->s_entrystate[0]);
  EXPECT_EQ(0x3Fu, reent->s_entrystate[0]);
  // A reentrant stack model keeps the state for every callee.
  cg_run.data_stack_model = STACK_REENTRANT;
  CgSymbol *other = function("_other");
  state_noteCallEntry(directCall(other));
  EXPECT_EQ(0x3Fu, other->s_entrystate[0]);
}

TEST_F(Tracker, ACallExitAppliesTheCalleesSummary) {
  CgSymbol *f = function("_f");
  // f preserves bits 0-3, leaves bits 4 and 5 set to 1 and 0.
  f->s_unchanged = 0x0F;
  f->s_exitstate[0] = 0x30;
  f->s_exitstate[1] = 0x10;
  setState(0x0F, 0x05);
  trackedState.modified = 0;
  state_applyCallExit(directCall(f));
  EXPECT_EQ(0x3Fu, trackedState.known);
  EXPECT_EQ(0x15u, trackedState.values & 0x3F);
  EXPECT_EQ(~uint64_t{0x0F}, trackedState.modified);
  // A callee that preserves nothing and sets nothing leaves nothing known.
  CgSymbol *g = function("_g");
  state_applyCallExit(directCall(g));
  EXPECT_EQ(0u, trackedState.known);
}

TEST_F(Tracker, CallsThroughAPointerKeepWhatEveryTargetAgreesOn) {
  CgSymbol *a = function("_a"), *b = function("_b"), *c = function("_c");
  for (CgSymbol *t : {a, b, c}) t->s_exitstate[0] = 0x3F;
  a->s_exitstate[1] = b->s_exitstate[1] = 0x02;
  c->s_exitstate[1] = 0x03;
  setState(0, 0);
  state_applyCallExit(pointerCall({a, b}));
  EXPECT_EQ(0x3Fu, trackedState.known);
  EXPECT_EQ(0x02u, trackedState.values & 0x3F);
  setState(0, 0);
  state_applyCallExit(pointerCall({a, c}));
  EXPECT_EQ(0x3Eu, trackedState.known);
  // A pointer without targets changes nothing.
  setState(0x3F, 0x07);
  state_applyCallExit(pointerCall({}));
  EXPECT_EQ(0x3Fu, trackedState.known);
}

// ---------------------------------------------------------------------------
// Reentrancy and copies over whole programs: the feature pass runs the pass
// up to its never-called checks.

class WholeProgram : public ModelTest {
 protected:
  const char *device() const override { return "18F4X128"; }

  void passOver(const std::string &source, uint32_t stackModel) {
    std::string log;
    std::string vem = cgtest_compile(
        source, "prog.c",
        {"--cmode=mvn", "-QI_,0,interrupt", "-QR_,0,reentrant", "-QL_,0,low_priority",
         "--cfgdata=disabled", "--irq=1,TMR0", "--irq=2,TMR1", "--ivtbase=8"},
        &log);
    ASSERT_FALSE(vem.empty()) << log;
    cgtest_readInputs({vem});
    ASSERT_EQ("", allMessages());
    cg_run.data_stack_model = stackModel;
    cg_run.optLevel = 1;
    cg_run.featurePass = 1;
    wholeProgramPass();
  }

  static CgSymbol *named(const std::string &name) {
    vector *all = cg_calls.allFunctions;
    for (uint32_t i = 0; i < vec_size(all); ++i) {
      CgSymbol *f = static_cast<CgSymbol *>(vec_elementAt(all, i));
      if (name == symName(f)) return f;
    }
    return nullptr;
  }
};

constexpr const char *sharedProgram =
    "int shared(int v) { return v + 1; }\n"
    "volatile int out;\n"
    "void __interrupt(irq(TMR0)) on_timer(void) { out = shared(out); }\n"
    "void main(void) { out = shared(2); }\n";

TEST_F(WholeProgram, AFunctionOfMainAndAnInterruptIsCopiedForTheInterruptLevel) {
  passOver(sharedProgram, STACK_COMPILED);
  CgSymbol *shared = named("_shared"), *copy = named("i2_shared");
  ASSERT_NE(nullptr, shared);
  ASSERT_NE(nullptr, copy) << "no copy of _shared for the high-priority level";
  EXPECT_FALSE(shared->s_track & TR_REENTRANT);
  EXPECT_EQ(1u, shared->s_intlevel);
  EXPECT_EQ(4u, copy->s_intlevel);
  ASSERT_NE(nullptr, shared->s_copies);
  EXPECT_EQ(shared->s_copies, copy->s_copies);
  EXPECT_EQ(copy, funcInstanceForLevel(shared, 4));
  // The copy has its own record and parameters, owned by it.
  ASSERT_NE(nullptr, copy->s_funcrec);
  EXPECT_NE(shared->s_funcrec, copy->s_funcrec);
  ASSERT_EQ(1u, vec_size(copy->s_paramlist));
  EXPECT_EQ(copy, static_cast<CgSymbol *>(vec_elementAt(copy->s_paramlist, 0))->s_owner);
  EXPECT_TRUE(cg_run.duplicates);
  // The feature pass gives no 1510.
  EXPECT_EQ(std::vector<int>{}, takeNumbers());
}

TEST_F(WholeProgram, AModelThatAllowsReentrancyMakesTheSharedFunctionReentrant) {
  passOver(sharedProgram, STACK_REENTRANT);
  CgSymbol *shared = named("_shared");
  ASSERT_NE(nullptr, shared);
  EXPECT_TRUE(shared->s_track & TR_REENTRANT);
  EXPECT_EQ(nullptr, named("i2_shared"));
  EXPECT_EQ(nullptr, shared->s_copies);
}

constexpr const char *recursiveProgram =
    "int fact(int n) { return n ? n * fact(n - 1) : 1; }\n"
    "reentrant int count(int n) { return n ? count(n - 1) + 1 : 0; }\n"
    "volatile int out;\n"
    "void main(void) { out = fact(3) + count(2); }\n";

TEST_F(WholeProgram, RecursionIsAnErrorUnlessTheFunctionMayBeReentrant) {
  passOver(recursiveProgram, STACK_COMPILED | STACK_HYBRID);
  std::vector<std::string> &lines = cgtest_messages();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("(1089) recursive function call to \"fact\""))
      << lines[0];
  CgSymbol *count = named("_count");
  ASSERT_NE(nullptr, count);
  EXPECT_EQ(TR_REENTRANT | TR_FORCED_REENT, count->s_track & (TR_REENTRANT | TR_FORCED_REENT));
  EXPECT_FALSE(named("_fact")->s_track & TR_REENTRANT);
}

TEST_F(WholeProgram, RecursionUnderAReentrantModelIsForcedReentrant) {
  passOver(recursiveProgram, STACK_REENTRANT);
  EXPECT_EQ("", allMessages());
  EXPECT_TRUE(named("_fact")->s_track & TR_FORCED_REENT);
}

// The call-graph reports of such a program: the tables and trees of the
// call graphs, with the cycles of recursion cut.
class Reports : public WholeProgram {
 protected:
  // The reports of a program taken through the pass up to its never-called
  // checks, every function being compiled.
  std::string reportsOf(const std::string &source) {
    passOver(source, STACK_REENTRANT);
    cg_run.featurePass = 0;
    vector *compiled = cg_pass.compileList;
    cg_pass.compileList = cg_calls.allFunctions;
    testing::internal::CaptureStdout();
    writeReportsBeforeMain();
    writeReportsAfterMain();
    cg_pass.compileList = compiled;
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Reports, ARecursiveFunctionAppearsOncePerPath) {
  std::string out = reportsOf(
      "int fact(int n) { return n ? n * fact(n - 1) : 1; }\n"
      "volatile int out;\n"
      "void main(void) { out = fact(3); }\n");
  EXPECT_NE(std::string::npos, out.find(";! _main (ROOT)\n;!   _fact\n;!\n")) << out;
  // The table lists the function once.
  size_t row = out.find(") _fact ");
  ASSERT_NE(std::string::npos, row) << out;
  EXPECT_EQ(std::string::npos, out.find(") _fact ", row + 1)) << out;
}

TEST_F(Reports, CalleesAreIndentedUnderTheirCallers) {
  std::string out = reportsOf(
      "int inner(int v) { return v + 1; }\n"
      "int outer(int v) { return inner(v) + 2; }\n"
      "volatile int out;\n"
      "void main(void) { out = outer(1); }\n");
  EXPECT_NE(std::string::npos, out.find(";! _main (ROOT)\n;!   _outer\n;!     _inner\n;!\n"))
      << out;
  // Each table row is followed by the functions it calls, right-aligned.
  size_t row = out.find(") _outer ");
  ASSERT_NE(std::string::npos, row) << out;
  EXPECT_NE(std::string::npos, out.find("\n;!" + std::string(30, ' ') + "_inner\n", row)) << out;
}

}  // namespace
