// The software stack of reentrant functions: the moves of the stack
// pointer FSR1 by frame size, the offsets of locals from FSR1 while
// arguments are pushed, the reach of FSR1-relative operands and the frame
// sizes with and without the arguments a caller pushed.
#include <cstdio>
#include <string>

#include "model_test.h"

#include "cg_emit.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "kor18.h"
#include "mach.h"

namespace {

class SoftwareStack : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    out_ = tmpfile();
    cg_emit.out = out_;
    fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
    fn->s_track |= TR_REENTRANT;
    cg_run.curFunc = fn;
    cg_run.incstack = 0;
  }
  void TearDown() override {
    cg_run.curFunc = nullptr;
    cg_run.incstack = 0;
    cg_emit.out = nullptr;
    if (out_ != nullptr) fclose(out_);
  }
  // What was written since the last call.
  std::string taken() { return cgtest_takeOutput(out_); }
  // A local of the function: an auto or a parameter.
  CgSymbol *local(const char *name, uint32_t storage, int16_t offset) {
    CgSymbol *s = global(name, cg_types.t_uchar);
    s->s_storage = storage;
    s->s_owner = fn;
    s->s_offset = offset;
    return s;
  }
  FILE *out_ = nullptr;
  CgSymbol *fn = nullptr;
};

TEST_F(SoftwareStack, TheStackPointerMovesByteWiseUpToFourBytes) {
  struct Case {
    int32_t n;
    const char *text;
  } cases[] = {
      {0, ""},
      {1, "\tmovf postinc1,f\n"},
      {3, "\tmovf postinc1,f\n\tmovf postinc1,f\n\tmovf postinc1,f\n"},
      {-4, "\tmovf postdec1,f\n\tmovf postdec1,f\n\tmovf postdec1,f\n\tmovf postdec1,f\n"},
      {5, "\tmovlw low(5)\n\taddwf fsr1l,f\n\tmovlw high(5)\n\taddwfc fsr1h,f\n"},
      {-6, "\tmovlw low(-6)\n\taddwf fsr1l,f\n\tmovlw high(-6)\n\taddwfc fsr1h,f\n"},
      {127, "\tmovlw low(127)\n\taddwf fsr1l,f\n\tmovlw high(127)\n\taddwfc fsr1h,f\n"},
      {-128, "\tmovlw low(-128)\n\taddwf fsr1l,f\n\tmovlw high(-128)\n\taddwfc fsr1h,f\n"},
  };
  for (const Case &c : cases) {
    mach_adjustStackPtr(c.n);
    EXPECT_EQ(c.text, taken()) << c.n;
  }
  EXPECT_TRUE(takeNumbers().empty());
}

TEST_F(SoftwareStack, LocalsLieBelowTheFrameAndMoveWithThePushes) {
  fn->s_autosize = 3;
  fn->s_tempsize = 1;
  CgSymbol *a = local("_a", ST_AUTO, 0);
  CgSymbol *p = local("_p", ST_PARAM, -2);
  EXPECT_EQ(-4, mach_frameBaseOffset(a));
  EXPECT_EQ(-4, mach_frameBaseOffset(p));
  // two bytes pushed for a call's arguments: the frame is further down
  cg_run.incstack = 2;
  EXPECT_EQ(-6, mach_frameBaseOffset(a));
  // locals of a compiled frame and globals are addressed by name
  fn->s_track &= ~TR_REENTRANT;
  EXPECT_EQ(0, mach_frameBaseOffset(a));
  fn->s_track |= TR_REENTRANT;
  EXPECT_EQ(0, mach_frameBaseOffset(global("_g", cg_types.t_uchar)));
}

TEST_F(SoftwareStack, OffsetsBeyondTheReachOfFsr1AreReportedOncePerFunction) {
  EXPECT_EQ(0, mach_checkFrameOffset(-128, false));
  EXPECT_EQ(255, mach_checkFrameOffset(127, false));
  EXPECT_TRUE(takeNumbers().empty());
  EXPECT_EQ(-1, mach_checkFrameOffset(-129, false));
  EXPECT_EQ(std::vector<int>{1488}, takeNumbers());
  mach_checkFrameOffset(130, false);
  EXPECT_TRUE(takeNumbers().empty());
  // another function is reported again
  cg_run.curFunc = global("_h", typeDerive(cg_types.t_void, T_FTN));
  mach_checkFrameOffset(128, false);
  EXPECT_EQ(std::vector<int>{1488}, takeNumbers());
}

TEST_F(SoftwareStack, TheFrameHoldsTheArgumentsUnlessTheFunctionIsVariadic) {
  fn->s_autosize = 2;
  fn->s_tempsize = 1;
  fn->s_argsize = 3;
  EXPECT_EQ(3u, funcFrameSize(fn, false));
  EXPECT_EQ(6u, funcFrameSize(fn, true));
  // a variadic function's caller pushes the count it drops
  fn->s_vastart = 1;
  EXPECT_EQ(3u, funcFrameSize(fn, true));
}

}  // namespace
