// The KOR18 template escapes: constant loads into the allocated register,
// bit counts and type codes, in-place shifts of a byte, the access form of
// the parameter bank, and the faults they report.
#include "select_fixture.h"

#include "cg_varspace.h"
#include "kor18_md.h"
#include "mach.h"

namespace {

class Kor18Escape : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    common_.v_bank = BANK_ACCESS;
    common_.v_space = 1;
    x->s_space = &common_;
    kor18_codeReset();
    mach_forgetAll(nullptr);
    cgtest_clearMessages();
  }
  std::string escape(CgNode *n, uint32_t number, uint32_t level = 0) {
    mach_templateEscape(n, number, 0, level);
    cg_endLine();
    return output();
  }
  // a constant whose level 0 allocated `reg`
  static CgNode *loaded(int64_t v, CgType *t, uint32_t reg) {
    CgNode *n = num(v, t);
    n->t_nlevel = 1;
    n->t_alloc[0] = reg;
    n->t_ret[0] = reg;
    return n;
  }
  CgVarspace common_{};
};

TEST_F(Kor18Escape, ConstantLoads) {
  const struct {
    int64_t value;
    CgType *type;
    uint32_t reg;
    const char *text;
  } cases[] = {
      // one movlw serves both bytes of the same value
      {0x1212, cg_types.t_int, 64,
       ";load constant 0x1212\n\tmovlw 012h\n\tmovwf\t(btemp+1)&0ffh,c\n\tmovwf\t(btemp)&0ffh,c\n"},
      {0xFF00, cg_types.t_int, 64,
       ";load constant 0xFF00\n\tsetf\t(btemp+1)&0ffh,c\n\tclrf\t(btemp)&0ffh,c\n"},
      {0x5A, cg_types.t_uchar, 13, ";load constant 0x5A\n\tmovlw 05Ah\n\tmovwf\t(btemp)&0ffh,c\n"},
      {-1, cg_types.t_char, 13, ";load constant 0xFF\n\tsetf\t(btemp)&0ffh,c\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(std::string(c.text) + "\n", escape(loaded(c.value, c.type, c.reg), 110));
  // a size no load handles is an internal error, and nothing is written
  CgType *five = typeNew(T_BASIC);
  five->t_size = 5;
  five->t_arith = ARITH_UNSIGNED;
  five->t_name = "five";
  EXPECT_EQ("\n", escape(loaded(1, five, 13), 110));
  EXPECT_EQ(std::vector<int>{3161}, numbers());
}

TEST_F(Kor18Escape, CountsAndTypeCodes) {
  const struct {
    int64_t value;
    const char *bits;
  } counts[] = {{0, "0"}, {1, "0"}, {2, "1"}, {5, "3"}, {8, "3"}, {9, "4"}, {256, "8"}};
  for (const auto &c : counts)
    EXPECT_EQ(std::string(c.bits) + "\n", escape(num(c.value, cg_types.t_int), 53)) << c.value;
  CgType *ptr3 = typeNew(T_PTR);
  *ptr3 = *typeDerive(cg_types.t_uchar, T_PTR);
  ptr3->t_size = 3;
  CgType *float4 = typeNew(T_BASIC);
  float4->t_size = 4;
  float4->t_arith = ARITH_FLOAT;
  float4->t_name = "float";
  const struct {
    CgType *type;
    const char *code;
  } codes[] = {{typeFindBasic(2, ARITH_UNSIGNED), "011h"},
               {ptr3, "032h"},
               {float4, "0Bh"},
               {cg_types.t_char, "00h"},
               {cg_types.t_bit, "00h"}};
  for (const auto &c : codes) {
    CgNode *operand = num(0, c.type);
    EXPECT_EQ(std::string(c.code) + "\n", escape(op("=", operand, num(0, c.type)), 23));
  }
}

TEST_F(Kor18Escape, ParameterBankForms) {
  // the parameter area lies in the access bank
  EXPECT_EQ("^00h,c\n", escape(id(x), 4));
  f->s_track |= TR_REENTRANT;
  EXPECT_EQ("^00h,c\n", escape(id(x), 4));
  f->s_track &= ~TR_REENTRANT;
}

TEST_F(Kor18Escape, UnknownNumbersAreReported) {
  for (uint32_t n : {19u, 127u, 500u}) {
    EXPECT_EQ("\n", escape(id(x), n));
    EXPECT_EQ(std::vector<int>{679}, numbers()) << n;
  }
}

}  // namespace
