// The call-graph reports over whole programs: the tables and trees of the
// call graphs, with the cycles of recursion cut.
#include <string>

#include "model_test.h"

#include "cg_pass.h"
#include "cg_passsteps.h"
#include "cg_run.h"
#include "cgmodel_harness.h"

namespace {

class Reports : public ModelTest {
 protected:
  const char *device() const override { return "18F4X128"; }

  // The reports after main's frame line for a program taken through the
  // pass up to its never-called checks, every function being compiled.
  std::string reportsOf(const std::string &source) {
    std::string log;
    std::string vem = cgtest_compile(
        source, "prog.c",
        {"--cmode=mvn", "-QI_,0,interrupt", "-QR_,0,reentrant", "-QL_,0,low_priority",
         "--cfgdata=disabled", "--irq=1,TMR0", "--irq=2,TMR1", "--ivtbase=8"},
        &log);
    EXPECT_FALSE(vem.empty()) << log;
    cgtest_readInputs({vem});
    cg_run.data_stack_model = STACK_REENTRANT;
    cg_run.optLevel = 1;
    cg_run.featurePass = 1;
    wholeProgramPass();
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
